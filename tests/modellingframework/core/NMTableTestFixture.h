#ifndef NMTABLETESTFIXTURE_H
#define NMTABLETESTFIXTURE_H

#include <gtest/gtest.h>

#include <QStringList>

#include "otbRAMTable.h"

#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMTestComponents.h"

/*! A leaf component that offers one prepared wrapper as every output. */
class NMTableSource : public NMTestComponent
{
public:
    using NMTestComponent::NMTestComponent;

    QSharedPointer<NMItkDataObjectWrapper> output;

    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int) override { return output; }
};

/*! A controller with a root aggregate and the log lines of the model. */
class NMTableTestFixture : public ::testing::Test
{
protected:
    NMTableTestFixture()
    {
        ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
        QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [this](const QString& line) { lines << line; });
        root = new NMTestAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
    }

    /*! Registers \a comp under \a name (or the next free one) below \a host, or the root. */
    template <class T>
    T* add(T* comp, const QString& name, NMIterableComponent* host = nullptr)
    {
        comp->setObjectName(name);
        ctrl.addComponent(comp, host != nullptr ? host : root);
        return comp;
    }

    /*! The log lines holding \a text. */
    int count(const QString& text) const { return lines.filter(text).size(); }
    std::string log() const { return lines.join(QString()).toStdString(); }

    static QSharedPointer<NMItkDataObjectWrapper> wrap(otb::AttributeTable* tab)
    {
        QSharedPointer<NMItkDataObjectWrapper> w(new NMItkDataObjectWrapper());
        w->setOTBTab(tab);
        return w;
    }

    /*! rowidx and value, rows with the keys 0 to 2 holding forest, urban, water. */
    static otb::RAMTable::Pointer landuseTable()
    {
        auto tab = otb::RAMTable::New();
        tab->AddColumn("rowidx", otb::AttributeTable::ATTYPE_INT);
        tab->AddColumn("value", otb::AttributeTable::ATTYPE_STRING);
        tab->AddRows(3);
        const char* names[] = {"forest", "urban", "water"};
        for (long long r = 0; r < 3; ++r)
        {
            tab->SetValue(0, r, r);
            tab->SetValue(1, r, std::string(names[r]));
        }
        return tab;
    }

    NMModelController ctrl;
    NMTestAggregate* root = nullptr;
    QStringList lines;
};

#endif
