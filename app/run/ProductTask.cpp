/*
 * Builds the task that detects the product and fills the context's facts with the texts and data
 * of the machine and the product. It works through the session, so the run must have been opened
 * before. Refusals leave as exceptions, which TaskRunner turns into an outcome.
 */
#include "app/run/RunTasks.h"

#include "app/CollectionSteps.h"

RunTask OpenProductTask(bool notInstalledIsNoProduct)
{
    return {std::nullopt, [notInstalledIsNoProduct](RunContext& context) {
                if (context.Session().Exclusive()->GetProductType() == ProductTypeNone)
                    throw RunRefused{RunRefusal::NoProduct, std::wstring()};
                context.Session().Exclusive()->SetProductType(ProductTypeEditor);

                ProductFacts& facts = context.facts;
                facts.machineText = BuildMachineInfo(context.Session(), context.Notices(), facts.machine);
                const ErrorCode read =
                    ReadProductInfo(context.Session(), facts.productText, context.Notices(), facts.product);
                // Handed over before the result is checked, so the manifest has the facts even
                // when the read failed.
                context.manifest.SetFacts(facts.machine, facts.product);
                if (read != Success) {
                    // Kept here because the runner passes a refusal on without recording a failure
                    // code.
                    KeepFirstFailure(context.firstFailure, read);
                    // UninstallFailure becomes NoProduct with the flag set, ProductInfoUnreadable
                    // without it.
                    const bool notInstalled = notInstalledIsNoProduct && read == UninstallFailure;
                    throw RunRefused{notInstalled ? RunRefusal::NoProduct : RunRefusal::ProductInfoUnreadable,
                                     std::wstring()};
                }
                return Success;
            }};
}
