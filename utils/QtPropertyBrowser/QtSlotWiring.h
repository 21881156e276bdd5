#ifndef QTSLOTWIRING_H
#define QTSLOTWIRING_H

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>

/*! \brief Connects signals to the receiver's slots of the same arguments, or drops exactly those
 *  connections.
 *
 *  Each signal goes to the slot of the receiver's meta-object that is named as given and takes
 *  the signal's arguments, so that the slots are reached by name, as a caller outside may reach
 *  them too.
 */
class QtSlotWiring
{
public:
    enum Mode
    {
        Connect,
        Disconnect
    };

    QtSlotWiring(QObject* receiver, Mode mode) : m_receiver(receiver), m_mode(mode) {}

    //! \a signal of \a sender and the receiver's slot \a slotName of the signal's arguments.
    template <class Sender, class Signal>
    void operator()(Sender* sender, Signal signal, const char* slotName) const
    {
        const QMetaMethod method = QMetaMethod::fromSignal(signal);
        const QByteArray signature = method.methodSignature();
        const QByteArray slot = QByteArray(slotName) + signature.mid(signature.indexOf('('));
        const QMetaObject* meta = m_receiver->metaObject();
        const int index = meta->indexOfSlot(slot.constData());
        Q_ASSERT_X(index >= 0, "QtSlotWiring", slot.constData());
        if (m_mode == Connect)
        {
            QObject::connect(sender, method, m_receiver, meta->method(index));
        }
        else
        {
            QObject::disconnect(sender, method, m_receiver, meta->method(index));
        }
    }

private:
    QObject* m_receiver;
    Mode m_mode;
};

#endif // QTSLOTWIRING_H
