/*
 * Manages QSizePolicy properties, splitting each into two policy lists and two stretch numbers
 * that live in two inner managers. A change from outside enters through setValue(), which stores
 * the policy and then updates the four sub-properties. A change of a sub-property arrives through
 * a slot and is written into the policy by subValueChanged(). Policies cross between the two sides
 * as list indexes, translated by the meta enum provider in both directions.
 */
#include "QtSizePolicyPropertyManager.h"

#include "QtCompoundPropertyManagerPrivate.h"
#include "QtEnumPropertyManager.h"
#include "QtIntPropertyManager.h"
#include "QtMetaEnumProvider.h"

namespace
{
// These values index m_subProperties, so they must run from 0 without gaps and PolicyKindCount
// must stay last.
enum PolicyKind
{
    HorizontalPolicy,
    VerticalPolicy,
    HorizontalStretch,
    VerticalStretch,
    PolicyKindCount
};

// Upper limit of the stretch factors, used both for the range of the sub-properties and for
// clamping their edits.
constexpr int maximumStretch = 255;
} // namespace

class QtSizePolicyPropertyManagerPrivate
    : public QtCompoundManagerPrivate<QtSizePolicyPropertyManager, QSizePolicy, PolicyKindCount>
{
public:
    void subValueChanged(QtProperty* sub, int value);
    QString policyName(QSizePolicy::Policy policy) const;

    // Both inner managers are QObject children of the public manager, which deletes them; these
    // pointers own nothing.
    QtIntPropertyManager* m_intPropertyManager = nullptr;
    QtEnumPropertyManager* m_enumPropertyManager = nullptr;
};

// Serves both slots: value is a list index when sub is a policy and the factor itself when it is a
// stretch. The lambda changes just the one part that kind selects and leaves the rest of the
// policy as it was handed in.
void QtSizePolicyPropertyManagerPrivate::subValueChanged(QtProperty* sub, int value)
{
    editValue(sub, [value](int kind, QSizePolicy& policy) {
        switch (kind)
        {
        case HorizontalPolicy:
            // The index cannot simply be cast, as Qt's policy values are not consecutive:
            // Preferred is 5 and Expanding is 7.
            policy.setHorizontalPolicy(metaEnumProvider()->indexToSizePolicy(value));
            break;
        case VerticalPolicy:
            policy.setVerticalPolicy(metaEnumProvider()->indexToSizePolicy(value));
            break;
        case HorizontalStretch:
            // A factor of 300 becomes 255 and one of -5 becomes 0.
            policy.setHorizontalStretch(qBound(0, value, maximumStretch));
            break;
        // Stands for VerticalStretch; a further kind would need its own case or it would land
        // here.
        default:
            policy.setVerticalStretch(qBound(0, value, maximumStretch));
            break;
        }
    });
}

// A negative index means that the provider has no entry for the policy, and at() must not be
// reached with it.
QString QtSizePolicyPropertyManagerPrivate::policyName(QSizePolicy::Policy policy) const
{
    const int index = metaEnumProvider()->sizePolicyToIndex(policy);
    return index >= 0 ? metaEnumProvider()->policyEnumNames().at(index) : QtSizePolicyPropertyManager::tr("<Invalid>");
}

QtSizePolicyPropertyManager::QtSizePolicyPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtSizePolicyPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_intPropertyManager = new QtIntPropertyManager(this);
    d_ptr->m_enumPropertyManager = new QtEnumPropertyManager(this);
    // The slots are named by strings, so renaming one in the header means changing its string here
    // too.
    d_ptr->watch(d_ptr->m_intPropertyManager, &QtIntPropertyManager::valueChanged, "slotIntChanged");
    d_ptr->watch(d_ptr->m_enumPropertyManager, &QtEnumPropertyManager::valueChanged, "slotEnumChanged");
}

void QtSizePolicyPropertyManager::slotIntChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtSizePolicyPropertyManager::slotEnumChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtSizePolicyPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }

// The inner managers are still alive during clear(), since QObject deletes its children only
// later, in its own destructor.
QtSizePolicyPropertyManager::~QtSizePolicyPropertyManager() { clear(); }

QtIntPropertyManager* QtSizePolicyPropertyManager::subIntPropertyManager() const { return d_ptr->m_intPropertyManager; }

QtEnumPropertyManager* QtSizePolicyPropertyManager::subEnumPropertyManager() const
{
    return d_ptr->m_enumPropertyManager;
}

QSizePolicy QtSizePolicyPropertyManager::value(const QtProperty* property) const
{
    // An unknown property yields a default QSizePolicy, the same as a freshly added one;
    // valueText() tells them apart by returning an empty string.
    return d_ptr->m_values.value(property);
}

QString QtSizePolicyPropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    if (it == d_ptr->m_values.constEnd())
    {
        return QString();
    }
    const QSizePolicy& policy = it.value();
    // One arg() call with all four strings replaces the markers in a single pass, so a percent
    // sign within a name is not taken for a marker.
    return tr("[%1, %2, %3, %4]")
        .arg(d_ptr->policyName(policy.horizontalPolicy()), d_ptr->policyName(policy.verticalPolicy()),
             QString::number(policy.horizontalStretch()), QString::number(policy.verticalStretch()));
}

void QtSizePolicyPropertyManager::setValue(QtProperty* property, const QSizePolicy& value)
{
    const auto it = d_ptr->m_values.find(property);
    // The comparison covers the whole QSizePolicy, including parts without a sub-property such as
    // the control type, so a difference there alone is still stored and announced.
    if (it == d_ptr->m_values.end() || it.value() == value)
    {
        return;
    }
    // Stored before the sub-properties are touched, because their managers' signals can lead back
    // into subValueChanged() during the calls below.
    it.value() = value;
    const QtMetaEnumProvider* provider = metaEnumProvider();
    d_ptr->m_enumPropertyManager->setValue(d_ptr->subProperty(property, HorizontalPolicy),
                                           provider->sizePolicyToIndex(value.horizontalPolicy()));
    d_ptr->m_enumPropertyManager->setValue(d_ptr->subProperty(property, VerticalPolicy),
                                           provider->sizePolicyToIndex(value.verticalPolicy()));
    d_ptr->m_intPropertyManager->setValue(d_ptr->subProperty(property, HorizontalStretch), value.horizontalStretch());
    d_ptr->m_intPropertyManager->setValue(d_ptr->subProperty(property, VerticalStretch), value.verticalStretch());
    d_ptr->emitValueChanged(property, value);
}

void QtSizePolicyPropertyManager::initializeProperty(QtProperty* property)
{
    const QSizePolicy policy;
    d_ptr->m_values[property] = policy;
    const QtMetaEnumProvider* provider = metaEnumProvider();

    const struct
    {
        PolicyKind kind;
        QString name;
        QSizePolicy::Policy value;
    } policies[] = {{HorizontalPolicy, tr("Horizontal Policy"), policy.horizontalPolicy()},
                    {VerticalPolicy, tr("Vertical Policy"), policy.verticalPolicy()}};
    for (const auto& entry : policies)
    {
        QtProperty* sub = d_ptr->newSubProperty(d_ptr->m_enumPropertyManager, entry.name);
        // The names go in before the index, which has meaning only against that list.
        d_ptr->m_enumPropertyManager->setEnumNames(sub, provider->policyEnumNames());
        d_ptr->m_enumPropertyManager->setValue(sub, provider->sizePolicyToIndex(entry.value));
        // Attached last, so signals raised while the sub-property is being set up come from one
        // not yet tied to the policy.
        d_ptr->m_subProperties[entry.kind].attach(property, sub);
    }

    const struct
    {
        PolicyKind kind;
        QString name;
        int value;
    } stretches[] = {{HorizontalStretch, tr("Horizontal Stretch"), policy.horizontalStretch()},
                     {VerticalStretch, tr("Vertical Stretch"), policy.verticalStretch()}};
    for (const auto& entry : stretches)
    {
        QtProperty* sub = d_ptr->newSubProperty(d_ptr->m_intPropertyManager, entry.name);
        d_ptr->m_intPropertyManager->setRange(sub, 0, maximumStretch);
        d_ptr->m_intPropertyManager->setValue(sub, entry.value);
        d_ptr->m_subProperties[entry.kind].attach(property, sub);
    }
}

void QtSizePolicyPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }
