#!/usr/bin/env bash
# Mutation probe: one-line slips in what README.md (the IT section, the exit codes) and
# docs/manifest.md promise, each made in turn in the source tree, built and tested with the tests
# that concern it. A mutant that every test still passes is a survivor: a promise no test holds.
#   scripts/mutants.sh [NAME...]     all mutants, or only those named
#   MUTANTS_NO_BASELINE=1            skip the first run of each test selection without a mutant
# Each mutant is a file, an exact text found once in it and its replacement ("⏎" stands for a
# line end, for context around the one changed line). The file is restored after each mutant and
# when the script is stopped; a text found other than once is reported as "not applied".
# The tests run in the Windows test build this machine runs (scripts/test-preset.sh), in its
# private Wine prefix. A mutant marked "equivalent" changes nothing a user can see: it is
# expected to survive and is listed apart.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
preset=$(bash scripts/test-preset.sh 2>/dev/null) || { echo "mutants: no Windows test build here" >&2; exit 1; }
build=build/$preset
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work} CCACHE_NOHASHDIR=1
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache} CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
jobs=${JOBS:-2}

# name | file | test selection (executable, then a gtest filter) | the promise | old | new [| equivalent: why]
mutants=$(cat <<'EOF'
repeated-switch|app/CommandLine.cpp|app_tests CommandLine.*|a repeated switch is refused (exit 1)|if (!seen.insert(name).second)|if (false && !seen.insert(name).second)
components-alone|app/CommandLine.cpp|app_tests CommandLine.*|/components without /logs:on is refused|if (request.components && request.command != ToolCommand::LogsOn)|if (request.components && request.command == ToolCommand::LogsOff)
collect-switch-elsewhere|app/CommandLine.cpp|app_tests CommandLine.*|/mask, /zip, /keep, /out:, /overwrite without /collect are refused|if (!collectOnly.empty() && request.command != ToolCommand::Collect)|if (!collectOnly.empty() && request.command == ToolCommand::LogsOn)
switch-case|app/CommandLine.cpp|app_tests CommandLine.*|the case of a switch does not matter|const std::wstring name = Lower(argument.substr(|const std::wstring name = (argument.substr(
dash-switch|app/CommandLine.cpp|app_tests CommandLine.*|switches start with / or -|if (argument.size() < 2 \|\| (argument[0] != L'/' && argument[0] != L'-'))|if (argument.size() < 2 \|\| (argument[0] != L'/'))
two-commands|app/CommandLine.cpp|app_tests CommandLine.*|one command at a time|if (commands.size() > 1)|if (commands.size() > 2)
packing-over-failure|app/UnattendedRun.cpp|app_tests UnattendedExitCode.*|7 only when everything else succeeded; otherwise the first failed step's code|} else if (resultCode != Success) {|} else if (resultCode != Success && !outcome.pack.failed) {
last-failure|app/run/RunContext.cpp|app_tests UnattendedExitCode.*:ToolRunTest.*|the exit code is the first failed step's|KeepFirstFailure(firstFailure, code);|firstFailure = code == Success ? firstFailure : code;
json-exit-code|app/UnattendedRun.cpp|app_tests UnattendedExitCode.*|/json's exitCode is the run's|json["exitCode"] = exitCode;|json["exitCode"] = exitCode * 0;
pack-half-masked|app/run/MaskTask.cpp|app_tests UnattendedExitCode.*|a masking failure leaves the folder unpacked|        throw UnitFailure{WorkUnit::Mask, L"Data masking failure", code};|        {⏎            context.Report(L"Data masking failure", code, WorkUnit::Mask);⏎            context.WriteManifest(code);⏎            return code;⏎        }
mask-after-failed-collection|app/run/CollectTask.cpp|app_tests UnattendedExitCode.*|a failed log collection stops the run|        throw UnitFailure{WorkUnit::Collect, L"Extract log failure.", code}; // nothing is cleared|        context.Report(L"Extract log failure.", code, WorkUnit::Collect);⏎        context.WriteManifest(code);⏎        return Success;
manifest-switches|app/run/CommandTasks.cpp|app_tests UnattendedExitCode.*|face.switches names the switches given|std::pair{request.overwrite, "/overwrite"}, std::pair{request.keep, "/keep"},|std::pair{request.overwrite, "/overwrite"}, std::pair{request.mask, "/keep"},
found-count|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|found: the files a row takes, skipped ones too|record["found"] = row.copied + row.skipped.size() + row.failed.size();|record["found"] = row.copied + row.failed.size();
failed-to-delete|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|cleared.failedToDelete|{"failedToDelete", row.failedToDelete}};|{"failedToDelete", row.keptNotCollected}};
place-hidden|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|no personal data: the user in a place is ***|Json record = {{"place", HideUserName(row.source.path, userName_)},|Json record = {{"place", WideToUtf8(row.source.path)},
unit-result|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|units: result, the unit's result code|units.back()["result"] = result;|units.back()["result"] = result * 0;
os-bits|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|machine.osBits|{"osBits", IsOs64Bit() ? 64 : 32},|{"osBits", IsOs64Bit() ? 32 : 64},
written-code|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|writtenFiles: code of a file not written|record["code"] = static_cast<int>(file.code);|record["code"] = static_cast<int>(WriteFileFailure);
masking-flag|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|files: masking, whether masking applies to the file|{"masking", DataMasking::IsMaskedFileType(entry.path)}};|{"masking", true}};
zero-counts|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|maskedPlaces: steps that masked nothing left out|        if (counts[i] != 0)⏎            places[std::string(MaskStepName(i))] = counts[i];|        if (true)⏎            places[std::string(MaskStepName(i))] = counts[i];
leak-count|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|leakCheck files: count = inContent + inName|{"count", finding.inContent + finding.inName},|{"count", finding.inContent},
new-collection-keeps-masking|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|a new collection replaces the file and masking records|    json.erase("files");⏎    json["leakCheck"] = {{"ran", false}|    json["leakCheck"] = {{"ran", false}
mask-only-drops-collection|app/run/OutputManifest.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|a run that only masks keeps the earlier collection's record|for (const char* kept : {"units", "collection", "writtenFiles", "files", "leakCheck"}) {|for (const char* kept : {"units", "writtenFiles", "files", "leakCheck"}) {
held-reason|logs/CollectionRun.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|skipped reason "held by another process" in folder rows|                NotCopied(path, "held by another process");|                NotCopied(path, "its copy failed");
deleted-single|logs/ClearLogs.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|cleared.deleted of single-file rows|    manager_.DeleteLogFile(path);⏎    ++rowDeleted_;|    manager_.DeleteLogFile(path);
delete-rewritten|logs/CollectedFiles.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|a log written after its copy stays|return found->second.lastWriteTime == lastWriteTime ? std::string() : "written since it was collected";|return (static_cast<void>(lastWriteTime), true) ? std::string() : "written since it was collected";
delete-not-collected|logs/CollectedFiles.cpp|app_tests ToolRunTest.TheManifest*:ToolRunTest.TheCleanUp*|a log that was not collected stays|    return "not collected";|    return std::string();
name-count-across-pieces|masking/rules/TextMasker.cpp|masking_tests MaskCounts*|maskedPlaces "user name" counts a name across a piece boundary|                AppendWindow(replacement);⏎                ++counts_[0];⏎                from = found.first + found.second;⏎            }⏎            if (from < carried)|                AppendWindow(replacement);⏎                from = found.first + found.second;⏎            }⏎            if (from < carried)
kept-warning|app/UnattendedRun.cpp|app_tests UnattendedExitCode.*|the console gets one warning line with the number of kept logs|        if (outcome.kept != 0)|        if (outcome.kept > 1)
two-commands-spelled-otherwise|app/CommandLine.cpp|app_tests CommandLine.*|one command at a time|if (commands.size() > 1)|if (commands.size() >= 2)|equivalent: the same test written otherwise
user-alone|app/CommandLine.cpp|app_tests CommandLine.*|/user: goes only with /logs:on, /logs:off or /collect (alone it is refused)|    if (!request.user.empty() && request.command != ToolCommand::LogsOn|    if (!request.user.empty() && request.command != ToolCommand::Dialog && request.command != ToolCommand::LogsOn
user-logs-off|app/CommandLine.cpp|app_tests CommandLine.*|/user: goes with /logs:off|if (!request.user.empty() && request.command != ToolCommand::LogsOn && request.command != ToolCommand::LogsOff &&|if (!request.user.empty() && request.command != ToolCommand::LogsOn && request.command != ToolCommand::LogsOn &&
user-sid-form|app/CommandLine.cpp|app_tests CommandLine.*|/user: takes console or a SID; anything else is refused|    return digitBefore;⏎}|    return true;⏎}
exit8-number|app/UnattendedRun.h|e2e_tests SecondProfile.NoProfile*|nobody to act for ends with exit code 8|    ExitNoProfile = 8,|    ExitNoProfile = 9,
system-without-console|app/ProfileChoice.cpp|app_tests ProfileChoice.*|the system account without /user: acts for the user at the console|if (user.empty() && !facts.RunsAsSystemAccount()) {|if (user.empty()) {
unknown-sid-falls-back|app/ProfileChoice.cpp|app_tests ProfileChoice.*|a SID that names no profile here ends with exit code 8|        choice.whyNone = L"No profile on this machine has the SID " + sid + L" (/user:). Nothing was changed.";|        choice.profile = RunningUserProfile();
nobody-falls-back|app/ProfileChoice.cpp|app_tests ProfileChoice.*|nobody signed in at the console ends with exit code 8|const std::optional<std::wstring> console = facts.ConsoleUserSid();|const std::optional<std::wstring> console = facts.ConsoleUserSid() ? facts.ConsoleUserSid() : std::optional<std::wstring>(RunningUserSid());
exit-100-plus|app/UnattendedRun.cpp|app_tests UnattendedExitCode.IsThe*|a failed step exits with 100 + N for result code -N|ExitFailedStepBase - static_cast<int>(code);|ExitFailedStepBase + static_cast<int>(code);
result-line-code|app/UnattendedRun.cpp|app_tests UnattendedExitCode.IsThe*|the last line names the tool's own code (Result: -14, ...)|console.Line(L"Result: " + std::to_wstring(resultCode) + L", "|console.Line(L"Result: " + std::to_wstring(exitCode) + L", "
json-result-code|app/UnattendedRun.cpp|app_tests UnattendedExitCode.IsThe*|/json's resultCode is the tool's own, negative code|json["resultCode"] = static_cast<int>(resultCode);|json["resultCode"] = -static_cast<int>(resultCode);
renamed-row-number|logs/CopyTargets.cpp|logs_tests CopyTargets.*:CollectLogs.*|a renamed copy is name (row N).ext, N counting from 1|const std::wstring mark = L" (row " + std::to_wstring(row);|const std::wstring mark = L" (row " + std::to_wstring(row - 1);
renamed-extension|logs/CopyTargets.cpp|logs_tests CopyTargets.*:CollectLogs.*|a renamed copy keeps its extension last|const std::size_t stemLength = (dot == std::wstring::npos \|\| dot == 0) ? name.size() : dot;|const std::size_t stemLength = (dot == std::wstring::npos \|\| dot == 0) ? name.size() : name.size();
renamed-copied-as|app/run/OutputManifest.cpp|app_tests ToolRunTest.SameNamed*|renamed: copiedAs is relative, path is the source|renamed.push_back({{"path", HideUserName(source, userName_)}, {"copiedAs", RelativeName(copy)}});|renamed.push_back({{"path", RelativeName(copy)}, {"copiedAs", HideUserName(source, userName_)}});
folders-empty|app/run/OutputManifest.cpp|app_tests OverwriteTest.*:ToolRunTest.TheManifest*|folders lists every folder below the top, empty ones too|            folders.push_back(entry.path);⏎            ListFiles(entry.path, false, files, folders);|            if (!FileSystem::ListFolder(entry.path).empty())⏎                folders.push_back(entry.path);⏎            ListFiles(entry.path, false, files, folders);
overwrite-folders-ignored|app/run/OutputManifestListing.cpp|app_tests OverwriteTest.*|/overwrite removes the folders the manifest lists, empty ones too|            listed.folders = StringsOf(manifest["folders"], nullptr);|            listed.folders = {};
json-limit|app/UnattendedRun.cpp|app_tests UnattendedExitCode.Json*|/json's line stays below 2,048 characters|constexpr std::size_t room = LongestJsonLine - 40;|constexpr std::size_t room = LongestJsonLine * 2;
json-left-off-only-then|app/UnattendedRun.cpp|app_tests UnattendedExitCode.Json*|warningsLeftOff counts the warnings left off, and is there only then|    if (warningsLeftOff != 0)⏎        json["warningsLeftOff"] = warningsLeftOff;|    json["warningsLeftOff"] = warningsLeftOff;
leak-shortest|masking/LeakCheck.cpp|masking_tests LeakCheck.*|a name form of 3 characters is looked for|if (form.size() >= ShortestCheckedName)|if (form.size() > ShortestCheckedName)
leak-below-shortest|masking/LeakCheck.cpp|masking_tests LeakCheck.*|a name form shorter than 3 is not looked for|if (form.size() >= ShortestCheckedName)|if (form.size() + 1 >= ShortestCheckedName)
leak-form-holds-other|masking/LeakCheck.cpp|masking_tests LeakCheck.*|a form that holds the other is left to the shorter (no place counted twice)|        if (!holdsAnother)⏎            checked.push_back(form);|        checked.push_back(form);
overwrite-top-name-case|logs/PathHelpers.cpp|logs_tests PreviousOutput.*|/overwrite: manifest.json and toollog_*.log at the top matched in any case|static_cast<int>(b.size()), TRUE);|static_cast<int>(b.size()), FALSE);
overwrite-listed-case|logs/PathHelpers.cpp|logs_tests PreviousOutput.*|/overwrite: the manifest's names matched in any case|return CompareIgnoringCase(a, b) == CSTR_LESS_THAN;|return a < b;
overwrite-trailing-space|logs/PreviousOutput.cpp|logs_tests PreviousOutput.*|/overwrite: a name Windows would trim is never the tool's|if (entry.isLink() \|\| entry.name.back() == L'.' \|\| entry.name.back() == L' ') {|if (entry.isLink() \|\| entry.name.back() == L'.') {
overwrite-toollog-deep|logs/PreviousOutput.cpp|logs_tests PreviousOutput.*|/overwrite: tool logs only at the top; one in a category folder is foreign|} else if (top && IsOwnTopFile(entry)) {|} else if ((top \|\| IsToolLogName(entry.name)) && IsOwnTopFile(entry)) {
EOF
)

backup=$(mktemp -d)
current_file=""
restore() {
  if [ -n "$current_file" ] && [ -f "$backup/original" ]; then
    cp "$backup/original" "$root/$current_file"
  fi
  current_file=""
}
trap 'restore; rm -rf "$backup"' EXIT
trap 'exit 130' INT TERM

# Replaces old by new in file when old occurs exactly once; exit 3 otherwise.
apply() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1], sys.argv[2].replace("⏎", "\n"), sys.argv[3].replace("⏎", "\n")
text = open(path, encoding="utf-8").read()
if text.count(old) != 1:
    sys.exit(3)
open(path, "w", encoding="utf-8").write(text.replace(old, new))
PY
}

declare -A built=()
# Builds an executable and runs it with a gtest filter; 0 when every selected test passed.
run_tests() {
  local exe=$1 filter=$2 room=${1%_tests}
  cmake --build "$build" --target "$exe" -j "$jobs" >"$backup/build.log" 2>&1 || return 2
  built[$exe]=1
  timeout 1200 "$build/wine-run.sh" "$build/tests/$room/$exe.exe" --gtest_filter="$filter" --gtest_fail_fast \
    >"$backup/test.log" 2>&1
}

cmake --preset "$preset" >/dev/null
bash scripts/wine-prefix.sh up "$build/wineprefix"

wanted=" $* "
selected=()
while IFS= read -r line; do
  [ -z "$line" ] && continue
  name=${line%%|*}
  if [ $# -eq 0 ] || [[ $wanted == *" $name "* ]]; then selected+=("$line"); fi
done <<<"$mutants"

# Each test selection once without a mutant: a selection that fails already proves nothing.
if [ -z "${MUTANTS_NO_BASELINE:-}" ]; then
  declare -A seen=()
  for line in "${selected[@]}"; do
    IFS='|' read -r _ _ tests _ <<<"$(sed 's/\\|/\x01/g' <<<"$line")"
    [ -n "${seen[$tests]:-}" ] && continue
    seen[$tests]=1
    if ! run_tests ${tests%% *} "${tests#* }"; then
      echo "baseline fails without a mutant: $tests" >&2
      tail -30 "$backup/test.log" "$backup/build.log" >&2
      exit 1
    fi
  done
fi

caught=0 survived=() expected=() broken=()
for line in "${selected[@]}"; do
  IFS='|' read -r name file tests promise old new equivalent <<<"$(sed 's/\\|/\x01/g' <<<"$line")"
  old=${old//$'\x01'/|} new=${new//$'\x01'/|}
  cp "$root/$file" "$backup/original"
  current_file=$file
  if ! apply "$root/$file" "$old" "$new"; then
    restore
    broken+=("$name (its text is not found once in $file)")
    echo "-- $name: not applied"
    continue
  fi
  started=$SECONDS
  run_tests ${tests%% *} "${tests#* }"
  status=$?
  restore
  if [ $status -eq 2 ]; then
    broken+=("$name (does not build)")
    echo "-- $name: does not build"
  elif [ $status -ne 0 ]; then
    caught=$((caught + 1))
    first=$(grep -m1 '^\[  FAILED  \]' "$backup/test.log" | sed 's/^\[  FAILED  \] //')
    echo "-- $name: caught by ${first:-a failing run} ($((SECONDS - started)) s)"
  elif [ -n "$equivalent" ]; then
    expected+=("$name: ${equivalent#equivalent: }")
    echo "-- $name: survived, as expected"
  else
    survived+=("$name: $promise ($file)")
    echo "-- $name: SURVIVED"
  fi
done
# The sources are as they were; bring the executables built here back to them.
[ ${#built[@]} -eq 0 ] || cmake --build "$build" -j "$jobs" --target "${!built[@]}" >/dev/null 2>&1 || true

total=$(( caught + ${#survived[@]} + ${#expected[@]} ))
echo
echo "mutants: $total run, $caught caught, ${#survived[@]} survived, ${#expected[@]} survived as expected, ${#broken[@]} not run"
for s in "${survived[@]}"; do echo "  survivor: $s"; done
for s in "${expected[@]}"; do echo "  equivalent: $s"; done
for s in "${broken[@]}"; do echo "  not run: $s"; done
[ ${#survived[@]} -eq 0 ]
