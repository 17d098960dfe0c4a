#pragma once
#include <string>
#include <vector>

// The forms a user's name takes in what the tool collects: the account name and the name of the
// profile folder (john.smith.CONTOSO for JSmith), each to be found in any case. Empty forms are
// dropped, and so is a form that differs from an earlier one only in case.
class NameForms {
public:
    NameForms() = default;
    // One form: the account name alone (also what a caller that knows only the name gives).
    NameForms(std::wstring accountName) : NameForms(std::move(accountName), std::wstring()) {}
    NameForms(const wchar_t* accountName) : NameForms(std::wstring(accountName)) {}
    NameForms(std::wstring accountName, std::wstring profileFolderName);

    const std::vector<std::wstring>& Forms() const { return forms_; }
    bool empty() const { return forms_.empty(); }
    // The account name, or the first form when it had none; empty when there is no form.
    const std::wstring& Account() const;
    // The shortest form: what the leak check's limit is measured on.
    std::size_t ShortestLength() const;

private:
    std::vector<std::wstring> forms_;
};

// The text in lower or upper case as Windows folds it, code unit for code unit.
std::wstring InCase(const std::wstring& text, bool upper);

// Text with every form of the name, in any case, replaced by replacement; the search resumes after
// each replacement. At one place the longest form is taken.
std::wstring ReplaceNameForms(const std::wstring& text, const NameForms& names, const std::wstring& replacement);
