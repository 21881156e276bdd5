/*
 * A static table of class name, alias and create function drives the factory: the constructor
 * registers the class names from it, and a requested name is tried as a class name first, then as
 * an alias. A further component class takes one more row there and its header.
 */
#include "NMModelComponentFactory.h"

#include <vector>

#include "NMDataComponent.h"
#include "NMSequentialIterComponent.h"
#include "NMDataRefComponent.h"
#include "NMParameterTable.h"

namespace
{
struct NMComponentKind
{
    const char* className;
    const char* alias;
    NMModelComponent* (*create)();
};

template <class TComponent>
NMModelComponent* createComponent()
{
    return new TComponent();
}

// The component classes the factory creates; an alias may be empty.
const std::vector<NMComponentKind>& componentKinds()
{
    static const std::vector<NMComponentKind> kinds{
        {"NMSequentialIterComponent", "", &createComponent<NMSequentialIterComponent>},
        {"NMDataComponent", "DataBuffer", &createComponent<NMDataComponent>},
        {"NMDataRefComponent", "DataBufferReference", &createComponent<NMDataRefComponent>},
        {"NMParameterTable", "ParameterTable", &createComponent<NMParameterTable>},
    };
    return kinds;
}
} // namespace

NMModelComponentFactory& NMModelComponentFactory::instance()
{
    static NMModelComponentFactory factory;
    return factory;
}

NMModelComponentFactory::NMModelComponentFactory(QObject* parent) : QObject(parent)
{
    for (const NMComponentKind& kind : componentKinds())
    {
        mCompRegister << QString::fromLatin1(kind.className);
    }
}

QString NMModelComponentFactory::compNameFromAlias(const QString& alias) const
{
    for (const NMComponentKind& kind : componentKinds())
    {
        if (*kind.alias != '\0' && alias == QLatin1String(kind.alias))
        {
            return QString::fromLatin1(kind.className);
        }
    }
    return QString();
}

NMModelComponent* NMModelComponentFactory::createModelComponent(const QString& compName)
{
    // A name that is neither leaves className empty, which matches no row, so the caller gets
    // nullptr.
    const QString className = mCompRegister.contains(compName) ? compName : compNameFromAlias(compName);
    for (const NMComponentKind& kind : componentKinds())
    {
        if (className == QLatin1String(kind.className))
        {
            NMModelComponent* comp = kind.create();
            // The parent keeps a component that nobody adopts from leaking;
            // NMModelController::addComponent clears it before moving the component to the
            // controller's thread.
            comp->setParent(this);
            return comp;
        }
    }
    return nullptr;
}
