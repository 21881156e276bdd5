/*
 * Keeps one colour per property and mirrors it in four integer sub-properties of an inner manager.
 * A colour set from outside is stored, spread over the channels and then announced. An edited
 * channel comes back through slotIntChanged, is put into a copy of the colour, and the copy goes
 * to the same setValue. Both directions meet there, and its equality test keeps an unchanged
 * colour from being announced again.
 */
#include "QtColorPropertyManager.h"

#include "QtCompoundPropertyManagerPrivate.h"
#include "QtIntPropertyManager.h"
#include "QtPropertyBrowserUtils.h"

namespace
{
enum Channel
{
    // These numbers index both the sub-property maps and the names in initializeProperty, so the
    // orders must agree.
    Red,
    Green,
    Blue,
    Alpha,
    ChannelCount
};

int channelOf(const QColor& color, int channel)
{
    switch (channel)
    {
    case Red:
        return color.red();
    case Green:
        return color.green();
    case Blue:
        return color.blue();
    default:
        return color.alpha();
    }
}
} // namespace

class QtColorPropertyManagerPrivate : public QtCompoundManagerPrivate<QtColorPropertyManager, QColor, ChannelCount>
{
public:
    void subValueChanged(QtProperty* sub, int value);

    QtIntPropertyManager* m_intPropertyManager = nullptr;
};

// Red set to 10 on the invalid colour, for example, gives the valid colour 10, 0, 0 with alpha
// 255.
void QtColorPropertyManagerPrivate::subValueChanged(QtProperty* sub, int value)
{
    // editing a channel of the invalid colour makes a valid one
    editValue(sub, [value](int channel, QColor& color) {
        switch (channel)
        {
        case Red:
            color.setRed(value);
            break;
        case Green:
            color.setGreen(value);
            break;
        case Blue:
            color.setBlue(value);
            break;
        default:
            color.setAlpha(value);
            break;
        }
    });
}

QtColorPropertyManager::QtColorPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtColorPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_intPropertyManager = new QtIntPropertyManager(this);
    d_ptr->watch(d_ptr->m_intPropertyManager, &QtIntPropertyManager::valueChanged, "slotIntChanged");
}

void QtColorPropertyManager::slotIntChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtColorPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }

// Cleared here, while virtual calls still reach this class and d_ptr still exists.
QtColorPropertyManager::~QtColorPropertyManager() { clear(); }

QtIntPropertyManager* QtColorPropertyManager::subIntPropertyManager() const { return d_ptr->m_intPropertyManager; }

QColor QtColorPropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtColorPropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : QtPropertyBrowserUtils::colorValueText(it.value());
}

QIcon QtColorPropertyManager::valueIcon(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QIcon() : QtPropertyBrowserUtils::brushValueIcon(QBrush(it.value()));
}

void QtColorPropertyManager::setValue(QtProperty* property, const QColor& value)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end() || it.value() == value)
    {
        return;
    }
    // Stored before the channels are set, because each changed channel comes back as an edit of
    // the stored colour. Going from RGB 0, 0, 0 to 10, 20, 30, the edit "red is 10" finds 10, 20,
    // 30 already stored, changes nothing and returns at the test above. With the old colour still
    // stored, it would announce 10, 0, 0 on the way.
    it.value() = value;
    for (int channel = Red; channel < ChannelCount; ++channel)
    {
        d_ptr->m_intPropertyManager->setValue(d_ptr->subProperty(property, channel), channelOf(value, channel));
    }
    d_ptr->emitValueChanged(property, value);
}

void QtColorPropertyManager::initializeProperty(QtProperty* property)
{
    // the invalid colour reads 0, 0, 0, 255
    const QColor color;
    d_ptr->m_values[property] = color;
    const QString names[ChannelCount] = {tr("Red"), tr("Green"), tr("Blue"), tr("Alpha")};
    for (int channel = Red; channel < ChannelCount; ++channel)
    {
        QtProperty* sub = d_ptr->newSubProperty(d_ptr->m_intPropertyManager, names[channel]);
        d_ptr->m_intPropertyManager->setRange(sub, 0, 255);
        d_ptr->m_intPropertyManager->setValue(sub, channelOf(color, channel));
        // Attached last: until then editValue finds no property for the sub-property, so setting
        // alpha to 255 above cannot turn the stored invalid colour into valid black.
        d_ptr->m_subProperties[channel].attach(property, sub);
    }
}

void QtColorPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }
