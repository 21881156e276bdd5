/*
 * Keeps a QFont per property in step with seven sub-properties held by three inner managers. An
 * edit of a sub-property arrives through a slot at subValueChanged, which changes one attribute of
 * the font and hands the result back as a new value. In the other direction setValue stores the
 * font, writes it out to the sub-properties and emits valueChanged; m_settingValue keeps those
 * writes from returning as edits. A change of the installed fonts takes a separate path through a
 * timer to refreshFamilies, which renews the family lists.
 */
#include "QtFontPropertyManager.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTimer>

#include "QtBoolPropertyManager.h"
#include "QtCompoundPropertyManagerPrivate.h"
#include "QtEnumPropertyManager.h"
#include "QtIntPropertyManager.h"
#include "QtPropertyBrowserUtils.h"

namespace
{
// The kinds index m_subProperties, and FontKindCount sizes it. The switches from Bold to Kerning
// must stay together and in this order, as initializeProperty pairs them with their labels by
// position.
enum FontKind
{
    Family,
    PointSize,
    Bold,
    Italic,
    Underline,
    StrikeOut,
    Kerning,
    FontKindCount
};

// Built on first use rather than at program start, when no QGuiApplication exists yet.
Q_GLOBAL_STATIC(QFontDatabase, fontDatabase)

//! Qt's weights above Medium count as bold.
bool isBold(const QFont& font) { return font.weight() > QFont::Medium; }
} // namespace

class QtFontPropertyManagerPrivate : public QtCompoundManagerPrivate<QtFontPropertyManager, QFont, FontKindCount>
{
public:
    void subValueChanged(QtProperty* sub, int value);
    void fontDatabaseChanged();
    void refreshFamilies();
    //! The position of \a font's family in the list, or 0 when it is not listed.
    int familyIndex(const QFont& font) const { return qMax(0, m_familyNames.indexOf(font.family())); }
    //! Shows \a font in the sub-properties of \a property.
    void writeSubValues(const QtProperty* property, const QFont& font);

    QtIntPropertyManager* m_intPropertyManager = nullptr;
    QtEnumPropertyManager* m_enumPropertyManager = nullptr;
    QtBoolPropertyManager* m_boolPropertyManager = nullptr;
    QStringList m_familyNames;
    // True while a font is being written into the sub-properties. Without it a font whose family
    // is not listed would show index 0, and that write would come back as an edit and replace its
    // family with the first one listed.
    bool m_settingValue = false;
    QTimer* m_fontDatabaseChangeTimer = nullptr;
};

void QtFontPropertyManagerPrivate::subValueChanged(QtProperty* sub, int value)
{
    if (m_settingValue)
    {
        return;
    }
    editValue(sub, [this, value](int kind, QFont& font) {
        switch (kind)
        {
        case Family:
            // The index can be -1 when there are no families to choose from; the font then keeps
            // its family.
            if (value >= 0 && value < m_familyNames.count())
            {
                font.setFamily(m_familyNames.at(value));
            }
            break;
        case PointSize:
            font.setPointSize(value);
            break;
        case Bold:
            // Boldness is a plain switch here: a font of weight 63 shows as bold, and switching it
            // off and on again gives 50 and then 75, not 63.
            font.setBold(value != 0);
            break;
        case Italic:
            font.setItalic(value != 0);
            break;
        case Underline:
            font.setUnderline(value != 0);
            break;
        case StrikeOut:
            font.setStrikeOut(value != 0);
            break;
        default:
            font.setKerning(value != 0);
            break;
        }
    });
}

void QtFontPropertyManagerPrivate::fontDatabaseChanged()
{
    if (m_fontDatabaseChangeTimer == nullptr)
    {
        m_fontDatabaseChangeTimer = new QTimer(q_ptr);
        m_fontDatabaseChangeTimer->setSingleShot(true);
        m_fontDatabaseChangeTimer->setInterval(0);
        // The slot is looked up by its name at run time, so renaming it needs the same change in
        // this text.
        QObject::connect(m_fontDatabaseChangeTimer, SIGNAL(timeout()), q_ptr, SLOT(slotFontDatabaseDelayedChange()));
    }
    if (!m_fontDatabaseChangeTimer->isActive())
    {
        m_fontDatabaseChangeTimer->start();
    }
}

void QtFontPropertyManagerPrivate::refreshFamilies()
{
    const QStringList oldFamilies = m_familyNames;
    // Replaced before the sub-properties are touched, because the edits they raise below are
    // looked up in m_familyNames by their new index.
    m_familyNames = fontDatabase()->families();
    const QList<const QtProperty*> properties = m_values.keys();
    for (const QtProperty* property : properties)
    {
        QtProperty* family = subProperty(property, Family);
        // A family sub-property that was destroyed on its own has been forgotten; the font is then
        // left as it is.
        if (family == nullptr)
        {
            continue;
        }
        // A new list selects the first family for a moment; that edit passes through the value
        // before the family is selected again.
        const QString oldFamily = oldFamilies.value(m_enumPropertyManager->value(family));
        // The selection is carried over by name, as positions shift. With A, C and index 1
        // selected, a new list A, B, C gives index 2. A name that is gone gives -1, raised to 0.
        const int newIndex = oldFamily.isEmpty() ? 0 : qMax(0, m_familyNames.indexOf(oldFamily));
        m_enumPropertyManager->setEnumNames(family, m_familyNames);
        m_enumPropertyManager->setValue(family, newIndex);
    }
}

void QtFontPropertyManagerPrivate::writeSubValues(const QtProperty* property, const QFont& font)
{
    m_enumPropertyManager->setValue(subProperty(property, Family), familyIndex(font));
    m_intPropertyManager->setValue(subProperty(property, PointSize), font.pointSize());
    m_boolPropertyManager->setValue(subProperty(property, Bold), isBold(font));
    // Oblique fonts also show as italic.
    m_boolPropertyManager->setValue(subProperty(property, Italic), font.style() != QFont::StyleNormal);
    m_boolPropertyManager->setValue(subProperty(property, Underline), font.underline());
    m_boolPropertyManager->setValue(subProperty(property, StrikeOut), font.strikeOut());
    m_boolPropertyManager->setValue(subProperty(property, Kerning), font.kerning());
}

QtFontPropertyManager::QtFontPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtFontPropertyManagerPrivate>())
{
    // Set before anything else, since the private part reaches the manager through it.
    d_ptr->q_ptr = this;
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, &QtFontPropertyManager::slotFontDatabaseChanged);

    d_ptr->m_intPropertyManager = new QtIntPropertyManager(this);
    d_ptr->m_enumPropertyManager = new QtEnumPropertyManager(this);
    d_ptr->m_boolPropertyManager = new QtBoolPropertyManager(this);
    // Slots are given by name, so these texts must match the slots declared in the header.
    d_ptr->watch(d_ptr->m_intPropertyManager, &QtIntPropertyManager::valueChanged, "slotIntChanged");
    d_ptr->watch(d_ptr->m_enumPropertyManager, &QtEnumPropertyManager::valueChanged, "slotEnumChanged");
    d_ptr->watch(d_ptr->m_boolPropertyManager, &QtBoolPropertyManager::valueChanged, "slotBoolChanged");
}

void QtFontPropertyManager::slotIntChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtFontPropertyManager::slotEnumChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
// The switch becomes 0 or 1, so one handler can serve all three inner managers.
void QtFontPropertyManager::slotBoolChanged(QtProperty* property, bool value) { d_ptr->subValueChanged(property, value); }
void QtFontPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
void QtFontPropertyManager::slotFontDatabaseChanged() { d_ptr->fontDatabaseChanged(); }
void QtFontPropertyManager::slotFontDatabaseDelayedChange() { d_ptr->refreshFamilies(); }

// Cleared here while d_ptr and this class's uninitializeProperty still exist; a virtual call from
// the base destructor would no longer reach the override.
QtFontPropertyManager::~QtFontPropertyManager() { clear(); }

QtIntPropertyManager* QtFontPropertyManager::subIntPropertyManager() const { return d_ptr->m_intPropertyManager; }
QtEnumPropertyManager* QtFontPropertyManager::subEnumPropertyManager() const { return d_ptr->m_enumPropertyManager; }
QtBoolPropertyManager* QtFontPropertyManager::subBoolPropertyManager() const { return d_ptr->m_boolPropertyManager; }

// A property not held here yields a default-constructed font, whereas valueText and valueIcon
// yield an empty text and icon.
QFont QtFontPropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtFontPropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : QtPropertyBrowserUtils::fontValueText(it.value());
}

QIcon QtFontPropertyManager::valueIcon(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QIcon() : QtPropertyBrowserUtils::fontValueIcon(it.value());
}

void QtFontPropertyManager::setValue(QtProperty* property, const QFont& value)
{
    const auto it = d_ptr->m_values.find(property);
    // QFont's comparison ignores which attributes are set explicitly, so the resolve masks are
    // compared as well.
    if (it == d_ptr->m_values.end() || (it.value() == value && it.value().resolve() == value.resolve()))
    {
        return;
    }
    it.value() = value;
    // The previous state is restored instead of false, so a nested call does not lift the guard of
    // the outer one.
    const bool wasSetting = d_ptr->m_settingValue;
    d_ptr->m_settingValue = true;
    d_ptr->writeSubValues(property, value);
    d_ptr->m_settingValue = wasSetting;
    // Emitted after the guard is restored, so that a listener may edit a sub-property and have the
    // edit accepted.
    d_ptr->emitValueChanged(property, value);
}

void QtFontPropertyManager::initializeProperty(QtProperty* property)
{
    const QFont font;
    d_ptr->m_values[property] = font;
    if (d_ptr->m_familyNames.isEmpty())
    {
        d_ptr->m_familyNames = fontDatabase()->families();
    }

    QtProperty* family = d_ptr->newSubProperty(d_ptr->m_enumPropertyManager, tr("Family"));
    // The names are set before the sub-property is attached, so the selection change they cause is
    // not taken for an edit of the new font.
    d_ptr->m_enumPropertyManager->setEnumNames(family, d_ptr->m_familyNames);
    d_ptr->m_subProperties[Family].attach(property, family);

    QtProperty* pointSize = d_ptr->newSubProperty(d_ptr->m_intPropertyManager, tr("Point Size"));
    // QFont does not accept point sizes of zero or less.
    d_ptr->m_intPropertyManager->setMinimum(pointSize, 1);
    d_ptr->m_subProperties[PointSize].attach(property, pointSize);

    const QString switches[] = {tr("Bold"), tr("Italic"), tr("Underline"), tr("Strikeout"), tr("Kerning")};
    for (int kind = Bold; kind < FontKindCount; ++kind)
    {
        // Bold is 2, so Italic (3) takes label 1 and Kerning (6) takes label 4.
        QtProperty* sub = d_ptr->newSubProperty(d_ptr->m_boolPropertyManager, switches[kind - Bold]);
        d_ptr->m_subProperties[kind].attach(property, sub);
    }

    // linked already, so the values are written as setValue writes them
    const bool wasSetting = d_ptr->m_settingValue;
    d_ptr->m_settingValue = true;
    d_ptr->writeSubValues(property, font);
    d_ptr->m_settingValue = wasSetting;
}

void QtFontPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }
