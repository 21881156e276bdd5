#ifndef QTPROPERTYTESTSUPPORT_H
#define QTPROPERTYTESTSUPPORT_H

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include <QColor>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QRegExp>
#include <QSizePolicy>
#include <QSpinBox>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "QtAbstractEditorFactory.h"
#include "QtAbstractPropertyBrowser.h"
#include "QtAbstractPropertyManager.h"
#include "QtIntPropertyManager.h"

// QSignalSpy keeps signal arguments as variants
Q_DECLARE_METATYPE(QtBrowserItem*)
Q_DECLARE_METATYPE(QtProperty*)

// readable failure messages
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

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
inline QString toText(const QRegExp& value) { return value.pattern(); }
inline QString toText(const QMap<int, QIcon>& value) { return QString::number(value.count()) + QStringLiteral(" icons"); }
inline QString toText(const QPoint& value) { return QStringLiteral("(%1, %2)").arg(value.x()).arg(value.y()); }
inline QString toText(const QPointF& value) { return QStringLiteral("(%1, %2)").arg(value.x()).arg(value.y()); }
inline QString toText(const QSize& value) { return QStringLiteral("%1x%2").arg(value.width()).arg(value.height()); }
inline QString toText(const QSizeF& value) { return QStringLiteral("%1x%2").arg(value.width()).arg(value.height()); }
inline QString toText(const QRect& value)
{
    return QStringLiteral("(%1, %2, %3x%4)").arg(value.x()).arg(value.y()).arg(value.width()).arg(value.height());
}
inline QString toText(const QRectF& value)
{
    return QStringLiteral("(%1, %2, %3x%4)").arg(value.x()).arg(value.y()).arg(value.width()).arg(value.height());
}
inline QString toText(const QColor& value) { return value.isValid() ? value.name(QColor::HexArgb) : QStringLiteral("invalid"); }
inline QString toText(const QLocale& value) { return value.name(); }
inline QString toText(const QFont& value) { return value.family() + QLatin1Char(' ') + QString::number(value.pointSize()); }
inline QString toText(const QSizePolicy& value)
{
    return QStringLiteral("%1/%2 %3/%4")
        .arg(value.horizontalPolicy())
        .arg(value.verticalPolicy())
        .arg(value.horizontalStretch())
        .arg(value.verticalStretch());
}
//! The type id and the value's text; an invalid variant reads "invalid".
inline QString toText(const QVariant& value)
{
    if (!value.isValid())
    {
        return QStringLiteral("invalid");
    }
    QString text;
    switch (value.userType())
    {
    case QMetaType::QStringList:
        text = toText(value.toStringList());
        break;
    case QMetaType::QRegExp:
        text = value.toRegExp().pattern();
        break;
    case QMetaType::QPoint:
        text = toText(value.toPoint());
        break;
    case QMetaType::QSize:
        text = toText(value.toSize());
        break;
    case QMetaType::QSizeF:
        text = toText(value.toSizeF());
        break;
    case QMetaType::QRect:
        text = toText(value.toRect());
        break;
    case QMetaType::QRectF:
        text = toText(value.toRectF());
        break;
    default:
        text = value.toString();
        break;
    }
    return QString::number(value.userType()) + QLatin1Char(':') + text;
}
inline QString toText(const QtBrowserItem* item) { return item != nullptr ? toText(item->property()) : QStringLiteral("null"); }

/*! One case of a table: runs a few operations on fresh objects and returns the signals they
 *  emitted, interleaved with lines of the state it reads back. */
struct ManagerCase
{
    const char* name;
    std::function<QStringList()> run;
    QStringList expected;
};

inline void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

inline std::string managerCaseName(const ::testing::TestParamInfo<ManagerCase>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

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
