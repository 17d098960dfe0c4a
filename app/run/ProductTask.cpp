#include "app/run/RunTasks.h"

#include "app/CollectionSteps.h"

RunTask OpenProductTask(bool notInstalledIsNoProduct)
{
    return {std::nullopt, [notInstalledIsNoProduct](RunContext& context) {
                IGetProductRegInfo& product = context.Session().Product();
                if (product.GetProductType() == ProductTypeNone)
                    throw RunRefused{RunRefusal::NoProduct, std::wstring()};
                product.SetProductType(ProductTypeEditor);

                ProductFacts& facts = context.facts;
                facts.machineText = BuildMachineInfo(context.Session(), context.Notices(), facts.machine);
                const ErrorCode read =
                    ReadProductInfo(context.Session(), facts.productText, context.Notices(), facts.product);
                context.manifest.SetFacts(facts.machine, facts.product);
                if (read != Success) {
                    KeepFirstFailure(context.firstFailure, read);
                    const bool notInstalled = notInstalledIsNoProduct && read == UninstallFailure;
                    throw RunRefused{notInstalled ? RunRefusal::NoProduct : RunRefusal::ProductInfoUnreadable,
                                     std::wstring()};
                }
                return Success;
            }};
}
