#include "QtBoolPropertyManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QStyleOptionButton>

#include "QtPropertyManagerSupport.h"

class QtBoolPropertyManagerPrivate : public QtValueMapPrivate<QtBoolPropertyManager, bool>
{
};

namespace
{
//! The check-box indicator of the application style, ticked or empty.
QIcon drawCheckBox(bool value)
{
    QStyleOptionButton opt;
    opt.state |= value ? QStyle::State_On : QStyle::State_Off;
    opt.state |= QStyle::State_Enabled;
    const QStyle* style = QApplication::style();
    const int indicatorWidth = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt);
    const int indicatorHeight = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt);
    opt.rect = QRect(0, 0, indicatorWidth, indicatorHeight);

    // as high as it is wide at least, so that it sits square in a row
    const int pixmapHeight = qMax(indicatorWidth, indicatorHeight);
    QPixmap pixmap(indicatorWidth, pixmapHeight);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.translate(0, (pixmapHeight - indicatorHeight) / 2);
        QCheckBox checkBox;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &painter, &checkBox);
    }
    return QIcon(pixmap);
}
} // namespace

QtBoolPropertyManager::QtBoolPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtBoolPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtBoolPropertyManager::~QtBoolPropertyManager() { clear(); }

bool QtBoolPropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property, false); }

QString QtBoolPropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    if (it == d_ptr->m_values.constEnd())
    {
        return QString();
    }
    // translated once: a translator installed later does not change them
    static const QString texts[2] = {tr("False"), tr("True")};
    return texts[it.value() ? 1 : 0];
}

QIcon QtBoolPropertyManager::valueIcon(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    if (it == d_ptr->m_values.constEnd())
    {
        return QIcon();
    }
    static const QIcon icons[2] = {drawCheckBox(false), drawCheckBox(true)};
    return icons[it.value() ? 1 : 0];
}

void QtBoolPropertyManager::setValue(QtProperty* property, bool value)
{
    qtSetSimpleValue(this, d_ptr->m_values, property, value);
}

void QtBoolPropertyManager::initializeProperty(QtProperty* property) { d_ptr->m_values[property] = false; }
void QtBoolPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
