#ifndef QTPROPERTYTESTSUPPORT_H
#define QTPROPERTYTESTSUPPORT_H

#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QKeySequence>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>

#include "QtAbstractEditorFactory.h"
#include "QtAbstractPropertyBrowser.h"
#include "QtAbstractPropertyManager.h"
#include "QtIntPropertyManager.h"

// QSignalSpy keeps signal arguments as variants
Q_DECLARE_METATYPE(QtBrowserItem*)

// Texts of signal arguments, so that a whole sequence of signals compares as one list.
inline QString toText(const QtProperty* property)
{
    return property != nullptr ? property->propertyName() : QStringLiteral("null");
}
inline QString toText(int value) { return QString::number(value); }
inline QString toText(double value) { return QString::number(value, 'g', 12); }
inline QString toText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString toText(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }
inline QString toText(const QStringList& value) { return QLatin1Char('[') + value.join(QLatin1Char('|')) + QLatin1Char(']'); }
inline QString toText(const QDate& value) { return value.toString(Qt::ISODate); }
inline QString toText(const QTime& value) { return value.toString(Qt::ISODateWithMs); }
inline QString toText(const QDateTime& value) { return value.toString(Qt::ISODateWithMs); }
inline QString toText(const QKeySequence& value) { return value.toString(QKeySequence::PortableText); }
inline QString toText(const QChar& value) { return QString::number(value.unicode()); }
inline QString toText(const QCursor& value) { return QStringLiteral("shape ") + QString::number(value.shape()); }
inline QString toText(const QRegularExpression& value) { return value.pattern(); }
inline QString toText(const QMap<int, QIcon>& value) { return QString::number(value.count()) + QStringLiteral(" icons"); }
inline QString toText(const QtBrowserItem* item) { return item != nullptr ? toText(item->property()) : QStringLiteral("null"); }

/*! Records signals as lines "name(argument, ...)" in the order they arrive; the connections end
 *  with the log. */
class SignalLog
{
public:
    template <class Sender, class Owner, class... Args>
    void record(Sender* sender, void (Owner::*signal)(Args...), const QString& name)
    {
        QObject::connect(sender, signal, &mContext, [this, name](Args... args) {
            const QStringList parts{toText(args)...};
            lines << name + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        });
    }

    //! Records the four graph signals and propertyChanged of a manager.
    void recordGraph(QtAbstractPropertyManager* manager)
    {
        record(manager, &QtAbstractPropertyManager::propertyInserted, QStringLiteral("inserted"));
        record(manager, &QtAbstractPropertyManager::propertyChanged, QStringLiteral("changed"));
        record(manager, &QtAbstractPropertyManager::propertyRemoved, QStringLiteral("removed"));
        record(manager, &QtAbstractPropertyManager::propertyDestroyed, QStringLiteral("destroyed"));
    }

    QStringList take()
    {
        QStringList taken = lines;
        lines.clear();
        return taken;
    }

    QStringList lines;

private:
    QObject mContext;
};

/*! A manager without values that writes its property hooks into a log. */
class RecordingManager : public QtAbstractPropertyManager
{
public:
    explicit RecordingManager(QStringList* log = nullptr) : mLog(log) {}
    ~RecordingManager() override { clear(); }

protected:
    void initializeProperty(QtProperty* property) override
    {
        if (mLog != nullptr)
        {
            *mLog << QStringLiteral("initialize(%1)").arg(toText(property));
        }
    }
    void uninitializeProperty(QtProperty* property) override
    {
        if (mLog != nullptr)
        {
            *mLog << QStringLiteral("uninitialize(%1)").arg(toText(property));
        }
    }

private:
    QStringList* mLog;
};

/*! Spin boxes, named after their property, for integer properties; counts what the factory
 *  template asks of it. */
class SpinBoxTestFactory : public QtAbstractEditorFactory<QtIntPropertyManager>
{
public:
    explicit SpinBoxTestFactory(QObject* parent = nullptr) : QtAbstractEditorFactory<QtIntPropertyManager>(parent) {}

    int servedCount() const { return m_managers.count(); }

    int connects = 0;
    int disconnects = 0;
    QList<QPointer<QSpinBox>> editors;

protected:
    void connectPropertyManager(QtIntPropertyManager*) override { ++connects; }
    void disconnectPropertyManager(QtIntPropertyManager*) override { ++disconnects; }
    QWidget* createEditor(QtIntPropertyManager* manager, QtProperty* property, QWidget* parent) override
    {
        auto* editor = new QSpinBox(parent);
        editor->setObjectName(property->propertyName());
        editor->setRange(manager->minimum(property), manager->maximum(property));
        editor->setValue(manager->value(property));
        editors << editor;
        return editor;
    }
};

#endif // QTPROPERTYTESTSUPPORT_H
