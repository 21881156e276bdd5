#ifndef QTWIREDEDITORFACTORY_H
#define QTWIREDEDITORFACTORY_H

#include "QtAbstractEditorFactory.h"

/*! \brief Connects a factory to the signals of a manager it starts serving, or drops exactly
 *  those connections when the service ends, from one list of the pairs.
 *
 *  Each signal of a manager goes to one slot of the factory, so dropping every connection of
 *  the signal to the factory drops that pair and no other.
 */
class QtManagerWiring
{
public:
    enum Mode
    {
        Connect,
        Disconnect
    };

    QtManagerWiring(QObject* factory, Mode mode) : m_factory(factory), m_mode(mode) {}

    template <class Manager, class Signal, class Slot>
    void operator()(Manager* manager, Signal signal, Slot slot) const
    {
        if (m_mode == Connect)
        {
            QObject::connect(manager, signal, m_factory, slot);
        }
        else
        {
            QObject::disconnect(manager, signal, m_factory, nullptr);
        }
    }

private:
    QObject* m_factory;
    Mode m_mode;
};

/*! \brief The common base of the typed factories: one list of the pairs of a manager's
 *  signals and the factory's slots (wire) serves both the start and the end of a service.
 */
template <class Manager>
class QtWiredEditorFactory : public QtAbstractEditorFactory<Manager>
{
protected:
    explicit QtWiredEditorFactory(QObject* parent) : QtAbstractEditorFactory<Manager>(parent) {}

    void connectPropertyManager(Manager* manager) override
    {
        wire(manager, QtManagerWiring(this, QtManagerWiring::Connect));
    }

    void disconnectPropertyManager(Manager* manager) override
    {
        wire(manager, QtManagerWiring(this, QtManagerWiring::Disconnect));
    }

    virtual void wire(Manager* manager, const QtManagerWiring& wiring) = 0;
};

#endif // QTWIREDEDITORFACTORY_H
