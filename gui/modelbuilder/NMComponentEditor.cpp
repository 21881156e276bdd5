/*
 * Shows a model component and its process as a property sheet and writes edits back. setObject
 * connects to the component, its process and its controller and has readComponentProperties build
 * the rows; their signals go through scheduleUpdate, a timer that merges bursts, back to
 * setObject. An edit runs from the row's manager to applySettings and setComponentProperty, which
 * turns choice indices and brace texts back into property values. mUpdating is up during such a
 * write and blocks rebuilding, since that would delete the row being edited. While the model runs,
 * rows are disabled and edits refused.
 */
#include "NMComponentEditor.h"

#include <cfloat>
#include <climits>

#include <QMetaProperty>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "QtGroupBoxPropertyBrowser.h"
#include "QtTreePropertyBrowser.h"
#include "QtVariantEditorFactory.h"
#include "QtVariantPropertyManager.h"

#include "NMGlobalHelper.h"
#include "NMHoverEdit.h"
#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMLogWidget.h"
#include "NMLogger.h"
#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMParameterTable.h"
#include "NMProcess.h"

const std::string NMComponentEditor::ctx = "NMComponentEditor";

namespace
{
using NestedList = QList<QStringList>;
using NestedList3 = QList<QList<QStringList>>;

// the component type row's choices; a row index is a position in this list, not a type code
const QStringList& componentTypeNames()
{
    static const QStringList names = {
        QStringLiteral("uchar"), QStringLiteral("char"),      QStringLiteral("ushort"),  QStringLiteral("short"),
        QStringLiteral("uint"),  QStringLiteral("int"),       QStringLiteral("ulong"),   QStringLiteral("long"),
        QStringLiteral("ulonglong"), QStringLiteral("longlong"), QStringLiteral("float"), QStringLiteral("double"),
        QStringLiteral("unknown")};
    return names;
}

const QStringList& advanceParameterNames()
{
    // The order has to follow the numbers of NMProcess::AdvanceParameter, because
    // createPropertyEdit uses the enum value itself as the index of the row.
    static const QStringList names = {QStringLiteral("NM_USE_UP"), QStringLiteral("NM_CYCLE"),
                                      QStringLiteral("NM_SYNC_WITH_HOST")};
    return names;
}

// For a and b this appends the four tokens {, {a}, {b} and }. A brace that opens or closes a level
// stands alone as a token, which is how nestedListFromStringList tells levels from elements.
void appendBraced(QStringList& tokens, const QStringList& elements)
{
    tokens << QStringLiteral("{");
    for (const QString& element : elements)
    {
        tokens << QStringLiteral("{%1}").arg(element);
    }
    tokens << QStringLiteral("}");
}

// list text tokens: one "{" and "}" per level, every element in its own braces
QStringList listText(const QStringList& list)
{
    QStringList tokens;
    appendBraced(tokens, list);
    return tokens;
}

QStringList listText(const NestedList& lists)
{
    // The lists (a, b) and (c) give { { {a} {b} } { {c} } }, nine tokens in all.
    QStringList tokens(QStringLiteral("{"));
    for (const QStringList& list : lists)
    {
        appendBraced(tokens, list);
    }
    tokens << QStringLiteral("}");
    return tokens;
}

QStringList listText(const NestedList3& lists)
{
    QStringList tokens(QStringLiteral("{"));
    for (const NestedList& inner : lists)
    {
        tokens << listText(inner);
    }
    tokens << QStringLiteral("}");
    return tokens;
}

// the name of the property that lists the choices of a Type property: "RATType" gives "RATEnum"
QString enumPropertyName(const QString& typeProperty)
{
    return typeProperty.endsWith(QLatin1String("Type")) ? QStringLiteral("%1Enum").arg(typeProperty.chopped(4))
                                                         : QString();
}

// the choices a Type property offers through its Enum property; none when \a obj has no such pair
QVariant enumChoices(const QObject* obj, const QString& typeProperty)
{
    const QString enumName = enumPropertyName(typeProperty);
    // Reading a property that the object lacks gives an invalid QVariant, so callers test isValid
    // to learn whether the pair exists.
    return enumName.isEmpty() ? QVariant() : obj->property(enumName.toUtf8().constData());
}
} // namespace

NMComponentEditor::NMComponentEditor(QWidget* parent, NMCompEditorMode mode) : QWidget(parent), mEditorMode(mode)
{
    mLogger = new NMLogger(this);
    mLogger->setHtmlMode(true);
    if (NMLogWidget* logWidget = NMGlobalHelper::getLogWidget())
    {
        connect(mLogger, &NMLogger::sendLogMsg, logWidget, &NMLogWidget::insertHtml);
    }

    if (mEditorMode == NM_COMPEDITOR_TREE)
    {
        auto* tree = new QtTreePropertyBrowser(this);
        tree->setResizeMode(QtTreePropertyBrowser::Interactive);
        tree->setObjectName(QStringLiteral("ComponentTreeEditor"));
        mPropBrowser = tree;
    }
    else
    {
        mPropBrowser = new QtGroupBoxPropertyBrowser(this);
        mPropBrowser->setObjectName(QStringLiteral("ComponentGroupBoxEditor"));
    }

    mHoverEdit = new NMHoverEdit(this);
    mHoverEdit->setLogger(mLogger);
    connect(mHoverEdit, &NMHoverEdit::signalCompProcChanged, this, &NMComponentEditor::signalPropertyChanged);

    // change notifications arrive in bursts while a model runs; one rebuild per pass serves them
    mRebuildTimer = new QTimer(this);
    // With an interval of 0 the timer fires once control is back in the event loop, so
    // notifications sent within one call chain end in a single rebuild.
    mRebuildTimer->setSingleShot(true);
    mRebuildTimer->setInterval(0);
    connect(mRebuildTimer, &QTimer::timeout, this, &NMComponentEditor::update);

    mPropBrowser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout();
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->addWidget(mPropBrowser);
    setLayout(layout);
}

NMComponentEditor::~NMComponentEditor()
{
    // The signals are cut first, so that nothing can ask for a rebuild while the rows are torn
    // down. Managers and factories are created without a parent, so clear has to delete them.
    releaseObject();
    clear();
}

void NMComponentEditor::logError(const QString& msg) const
{
    nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx) + msg, true);
}

bool NMComponentEditor::isModelRunning() const
{
    // the controller's own state covers a run whose start has not reached the sheet yet
    return mbModelRunning || (mController != nullptr && mController->isModelRunning());
}

void NMComponentEditor::releaseObject()
{
    if (comp != nullptr)
    {
        // Just the connections that end at this editor are cut; the objects belong to others and
        // keep their other listeners. The pointers are reset afterwards, as a null mObj is what
        // marks the sheet as empty.
        disconnect(comp, nullptr, this, nullptr);
    }
    if (proc != nullptr)
    {
        disconnect(proc, nullptr, this, nullptr);
    }
    if (mController != nullptr)
    {
        disconnect(mController, nullptr, this, nullptr);
    }
    mObj = nullptr;
    comp = nullptr;
    proc = nullptr;
    mController = nullptr;
    mbModelRunning = false;
}

void NMComponentEditor::setObject(QObject* obj)
{
    // This also turns away calls made by listeners of signalPropertyChanged, which is emitted
    // while the flag is up.
    if (mUpdating)
    {
        return;
    }
    mRebuildTimer->stop();
    if (obj == nullptr)
    {
        releaseObject();
        clear();
        mHoverEdit->setProperty(QString(), QString());
        return;
    }

    auto* newComp = qobject_cast<NMModelComponent*>(obj);
    auto* aggr = qobject_cast<NMIterableComponent*>(obj);
    NMProcess* newProc = aggr != nullptr ? aggr->getProcess() : nullptr;

    // The name decides whether the object is new. With an equal name the object already held is
    // read again and its connections stay, which is what update relies on; connecting again would
    // deliver a change twice.
    const bool sameName = mObj != nullptr && mObj->objectName() == obj->objectName();
    if (!sameName)
    {
        const bool wasEmpty = mObj == nullptr;
        releaseObject();
        if (newComp != nullptr)
        {
            mCompName = newComp->objectName();
            mObj = obj;
            comp = newComp;
            connect(comp, &NMModelComponent::nmChanged, this, &NMComponentEditor::scheduleUpdate);
            mController = comp->getModelController();
            if (mController != nullptr)
            {
                // the rows become read-only while the model runs, and editable again after it;
                // the run is over for the sheet when it hears so, before the controller's own
                // state turns idle
                mbModelRunning = mController->isModelRunning();
                connect(mController, &NMModelController::signalModelStarted, this, [this] {
                    mbModelRunning = true;
                    scheduleUpdate();
                });
                connect(mController, &NMModelController::signalModelStopped, this, [this] {
                    mbModelRunning = false;
                    scheduleUpdate();
                });
            }
            if (newProc != nullptr)
            {
                proc = newProc;
                connect(proc, &NMProcess::nmChanged, this, &NMComponentEditor::scheduleUpdate);
            }
        }
        else if (wasEmpty)
        {
            // An object that is no component leaves an empty sheet as it is; a filled one has been
            // released above and is cleared by the read below, which then gets null.
            return;
        }
    }
    readComponentProperties(mObj, comp, proc);
}

void NMComponentEditor::update()
{
    if (mUpdating || mObj == nullptr)
    {
        return;
    }
    setObject(mObj);
}

void NMComponentEditor::scheduleUpdate()
{
    // A timer already waiting is not started anew, and changes caused by the sheet's own write are
    // dropped.
    if (!mUpdating && !mRebuildTimer->isActive())
    {
        mRebuildTimer->start();
    }
}

void NMComponentEditor::signalModelConfigChanged()
{
    mHoverEdit->updateExpressionPreview();
}

void NMComponentEditor::callFeeder(QtProperty* prop, const QStringList& /*value*/)
{
    mHoverEdit->setProperty(mCompName, prop->propertyName());
    mHoverEdit->show();
}

void NMComponentEditor::clear()
{
    if (mPropBrowser == nullptr)
    {
        return;
    }
    // The order matters: the browser lets go of the rows and factories before the managers delete
    // the properties behind them, and the factories go last, no longer tied to a manager.
    mPropBrowser->clear();
    for (QtVariantPropertyManager* manager : qAsConst(mManagers))
    {
        mPropBrowser->unsetFactoryForManager(manager);
        manager->clear();
        delete manager;
    }
    mManagers.clear();
    qDeleteAll(mFactories);
    mFactories.clear();
}

// ------------------------------------------------------------------ building the rows

void NMComponentEditor::readComponentProperties(QObject* obj, NMModelComponent* shownComp, NMProcess* shownProc)
{
    clear();
    if (obj == nullptr)
    {
        return;
    }

    const bool isTable = qobject_cast<NMParameterTable*>(obj) != nullptr;
    const QMetaObject* meta = obj->metaObject();
    // The loop starts at index 0 and so takes in inherited properties, objectName among them. Enum
    // properties are skipped because they hold the choices for the row of their Type property and
    // are no setting of their own.
    for (int i = 0; i < meta->propertyCount(); ++i)
    {
        const QMetaProperty property = meta->property(i);
        const QString name = QLatin1String(property.name());
        if (name.endsWith(QLatin1String("Enum"))
            || (isTable
                && (name == QLatin1String("Description") || name == QLatin1String("Inputs")
                    || name == QLatin1String("IsStreamable"))))
        {
            continue;
        }
        createPropertyEdit(property, obj);
    }

    auto* aggr = qobject_cast<NMIterableComponent*>(shownComp);
    if (shownProc != nullptr)
    {
        const QMetaObject* procMeta = shownProc->metaObject();
        for (int i = 0; i < procMeta->propertyCount(); ++i)
        {
            const QMetaProperty property = procMeta->property(i);
            const QString name = QLatin1String(property.name());
            // A process shows just the properties it has a user name for, since that name labels
            // the row; objectName is let through without one, as createPropertyEdit gives it a
            // fixed label.
            if (name.endsWith(QLatin1String("Enum")) || name == QLatin1String("InputComponents")
                || name == QLatin1String("ParameterHandling")
                || (name != QLatin1String("objectName") && shownProc->getUserProperty(name).isEmpty()))
            {
                continue;
            }
            createPropertyEdit(property, shownProc);
        }
    }
    else if (aggr != nullptr)
    {
        addSubcomponentsRow(aggr);
    }
}

// Creates a manager and a factory for this one row and appends both, so right after a call last()
// of either list belongs to the row. A type the manager can't handle gives null and leaves both
// lists unchanged.
QtProperty* NMComponentEditor::addRow(int type, const QString& label)
{
    auto* manager = new QtVariantPropertyManager();
    QtVariantProperty* prop = manager->addProperty(type, label);
    if (prop == nullptr)
    {
        delete manager;
        return nullptr;
    }
    mManagers << manager;
    mFactories << new QtVariantEditorFactory();
    return prop;
}

void NMComponentEditor::createPropertyEdit(const QMetaProperty& property, QObject* obj)
{
    const QString propName = QLatin1String(property.name());
    auto* procObj = qobject_cast<NMProcess*>(obj);
    QString label = procObj != nullptr ? procObj->getUserProperty(propName) : propName;
    const bool isObjectName = propName == QLatin1String("objectName");
    if (isObjectName)
    {
        label = procObj != nullptr ? QStringLiteral("ProcessName") : QStringLiteral("ComponentName");
    }

    // The declared type picks the branch. A branch may replace type by what the row edits, and
    // leaves value null when the stored value has no place among the choices; the row then keeps
    // its default.
    const QString typeName = QLatin1String(property.typeName());
    const QVariant stored = property.read(obj);
    int type = property.userType();
    QVariant value;
    QString toolTip;
    QVariantMap attributes;
    if (typeName == QLatin1String("char") || typeName == QLatin1String("int") || typeName == QLatin1String("short")
        || typeName == QLatin1String("long"))
    {
        type = QVariant::Int;
        value = stored.toInt();
        toolTip = QStringLiteral("int");
    }
    else if (typeName == QLatin1String("uchar") || typeName == QLatin1String("uint")
             || typeName == QLatin1String("ushort") || typeName == QLatin1String("ulong"))
    {
        // 0 is a valid unsigned value, so the range starts there
        type = QVariant::Int;
        value = stored.toInt();
        toolTip = QStringLiteral("int");
        // The row edits an int, so INT_MAX is the upper end even for the wider unsigned types.
        attributes.insert(QStringLiteral("minimum"), 0);
        attributes.insert(QStringLiteral("maximum"), INT_MAX);
    }
    else if (typeName == QLatin1String("float"))
    {
        type = QVariant::Double;
        value = stored.toDouble();
        toolTip = QStringLiteral("double");
        // A double row could take numbers beyond a float's range. The lower end is -FLT_MAX, as
        // FLT_MIN is the smallest positive normal number.
        attributes.insert(QStringLiteral("minimum"), static_cast<double>(-FLT_MAX));
        attributes.insert(QStringLiteral("maximum"), static_cast<double>(FLT_MAX));
    }
    else if (typeName == QLatin1String("NMItkDataObjectWrapper::NMComponentType"))
    {
        type = QtVariantPropertyManager::enumTypeId();
        attributes.insert(QStringLiteral("enumNames"), componentTypeNames());
        // The row holds the position in componentTypeNames, found through the type's string, so
        // the enum's numbers play no part. A string that isn't listed gives -1 and no value.
        const int index = componentTypeNames().indexOf(NMItkDataObjectWrapper::getComponentTypeString(
            stored.value<NMItkDataObjectWrapper::NMComponentType>()));
        if (index >= 0)
        {
            value = index;
            toolTip = QStringLiteral("PixelType");
        }
    }
    else if (typeName == QLatin1String("NMProcess::AdvanceParameter"))
    {
        type = QtVariantPropertyManager::enumTypeId();
        attributes.insert(QStringLiteral("enumNames"), advanceParameterNames());
        value = static_cast<int>(stored.value<NMProcess::AdvanceParameter>());
        toolTip = typeName;
    }
    else if (typeName == QLatin1String("QStringList"))
    {
        type = QVariant::StringList;
        value = listText(stored.toStringList());
        toolTip = typeName;
    }
    else if (typeName == QLatin1String("QList<QStringList>"))
    {
        type = QVariant::StringList;
        value = listText(stored.value<NestedList>());
        toolTip = typeName;
    }
    else if (typeName == QLatin1String("QList<QList<QStringList> >"))
    {
        type = QVariant::StringList;
        value = listText(stored.value<NestedList3>());
        toolTip = typeName;
    }
    else if (typeName == QLatin1String("QString") && enumChoices(obj, propName).isValid())
    {
        // A text property with an Enum partner becomes a choice row. With the names low, mid and
        // high and a stored mid the row gets index 1, and setComponentProperty turns 1 back into
        // mid.
        const QStringList names = enumChoices(obj, propName).toStringList();
        type = QtVariantPropertyManager::enumTypeId();
        attributes.insert(QStringLiteral("enumNames"), names);
        const int index = names.indexOf(stored.toString());
        if (index >= 0)
        {
            value = index;
            toolTip = QStringLiteral("int");
        }
    }
    else
    {
        value = stored;
        toolTip = QLatin1String(stored.typeName());
    }

    QtProperty* row = addRow(type, label);
    if (row == nullptr)
    {
        return;
    }
    auto* manager = mManagers.last();
    auto* vrow = static_cast<QtVariantProperty*>(row);
    // attributes first, so that a range set afterwards cannot bound the value
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
    {
        vrow->setAttribute(it.key(), it.value());
    }
    if (!value.isNull())
    {
        vrow->setValue(value);
    }
    vrow->setToolTip(toolTip);
    const bool isTable = qobject_cast<NMParameterTable*>(obj) != nullptr;
    const bool readOnly =
        isObjectName
        || (isTable && typeName == QLatin1String("QString")
            && (propName == QLatin1String("TableName") || propName == QLatin1String("FileName")));
    // a write would change the property under the run thread that reads it
    vrow->setEnabled(!readOnly && !mbModelRunning);

    // the row is complete before anyone listens, so building it writes nothing back, and the
    // group-box browser's editor request on adding it reaches no parameter edit window
    mPropBrowser->setFactoryForManager(manager, mFactories.last());
    mPropBrowser->addProperty(row);
    connect(manager, &QtVariantPropertyManager::valueChanged, this, &NMComponentEditor::applySettings);
    connect(manager, &QtVariantPropertyManager::signalCallAuxEditor, this, &NMComponentEditor::callFeeder);
}

void NMComponentEditor::addSubcomponentsRow(NMModelComponent* aggregate)
{
    QStringList members;
    NMModelComponentIterator it = static_cast<NMIterableComponent*>(aggregate)->getComponentIterator();
    for (; !it.isAtEnd(); ++it)
    {
        members << (*it)->objectName();
    }
    QtProperty* row = addRow(QVariant::StringList, QStringLiteral("Subcomponents"));
    if (row == nullptr)
    {
        return;
    }
    auto* vrow = static_cast<QtVariantProperty*>(row);
    vrow->setValue(listText(members));
    // The list is for reading: no slot is connected to this row's manager, so its value never
    // reaches applySettings.
    vrow->setEnabled(false);
    mPropBrowser->setFactoryForManager(mManagers.last(), mFactories.last());
    mPropBrowser->addProperty(row);
}

// ------------------------------------------------------------------ writing edits back

void NMComponentEditor::applySettings(QtProperty* prop, const QVariant& /*value*/)
{
    if (comp == nullptr && proc == nullptr)
    {
        return;
    }
    const QString name = proc != nullptr ? proc->mapDisplayToPropertyName(prop->propertyName()) : prop->propertyName();
    if (isModelRunning())
    {
        logError(QStringLiteral(": '%1' can't be changed while the model is running!").arg(prop->propertyName()));
        // the row shows the refused value until it is rebuilt from the property
        scheduleUpdate();
        return;
    }

    mUpdating = true;
    const QByteArray key = name.toUtf8();
    // A row does not tell which object it came from, so the name is looked up, first in the
    // component; a name that both objects have is written to the component.
    if (comp != nullptr && comp->property(key.constData()).isValid())
    {
        setComponentProperty(prop, comp);
    }
    else if (proc != nullptr && proc->property(key.constData()).isValid())
    {
        setComponentProperty(prop, proc);
    }
    // announced while still writing, so that a listener's rebuild request keeps the edited row
    emit signalPropertyChanged();
    mUpdating = false;
}

void NMComponentEditor::setComponentProperty(const QtProperty* prop, QObject* obj)
{
    auto* manager = qobject_cast<QtVariantPropertyManager*>(prop->propertyManager());
    if (manager == nullptr)
    {
        logError(QStringLiteral(": couldn't get the property manager for %1!").arg(prop->propertyName()));
        return;
    }
    // An enum row yields its index as an int, so the value's type alone can't tell a choice from a
    // plain number; the property's name decides below.
    const QVariant value = manager->value(prop);
    auto* targetProc = qobject_cast<NMProcess*>(obj);
    const QString name =
        targetProc != nullptr ? targetProc->mapDisplayToPropertyName(prop->propertyName()) : prop->propertyName();
    const QString typeName = QLatin1String(value.typeName());

    // an index outside the choices names nothing to write
    auto choiceAt = [&](const QStringList& names, QString& choice) {
        const int index = value.toInt();
        if (index < 0 || index >= names.size())
        {
            logError(QStringLiteral(": no choice at index %1 of '%2'!").arg(index).arg(prop->propertyName()));
            return false;
        }
        choice = names.at(index);
        return true;
    };

    QVariant updatedValue;
    // Component types are recognised by ComponentType in the property's name. The index goes
    // through the string to the enum value, the reverse of the way taken in createPropertyEdit.
    if (typeName == QLatin1String("int") && name.contains(QLatin1String("ComponentType")))
    {
        QString choice;
        if (!choiceAt(componentTypeNames(), choice))
        {
            return;
        }
        updatedValue = QVariant::fromValue(NMItkDataObjectWrapper::getComponentTypeFromString(choice));
    }
    else if (typeName != QLatin1String("QStringList"))
    {
        // A property without an Enum partner takes the row's value as it is; with one, the index
        // is replaced by the text at that place.
        const QVariant choices = enumChoices(obj, name);
        if (choices.isValid())
        {
            QString choice;
            if (!choiceAt(choices.toStringList(), choice))
            {
                return;
            }
            updatedValue = choice;
        }
        else
        {
            updatedValue = value;
        }
    }
    else
    {
        // An empty first token, or one starting with invalid, means that there is no list to read.
        // Tokens without a single bare opening brace pass this test but parse to an invalid
        // QVariant, so the property keeps its old value.
        const QStringList tokens = value.toStringList();
        if (!tokens.isEmpty() && !tokens.first().isEmpty() && !tokens.first().startsWith(QLatin1String("invalid")))
        {
            updatedValue = nestedListFromStringList(tokens);
        }
        else
        {
            // a cleared or unreadable text empties the property
            const QString current = QLatin1String(obj->property(name.toUtf8().constData()).typeName());
            // The empty list has to have the property's own nesting. Another type leaves
            // updatedValue invalid, and nothing is written.
            if (current == QLatin1String("QStringList"))
            {
                updatedValue = QStringList();
            }
            else if (current == QLatin1String("QList<QStringList>"))
            {
                updatedValue = QVariant::fromValue(NestedList());
            }
            else if (current == QLatin1String("QList<QList<QStringList> >"))
            {
                updatedValue = QVariant::fromValue(NestedList3());
            }
        }
    }

    // an emptied text is a value too, so only a missing value is left unwritten
    if (updatedValue.isValid())
    {
        obj->setProperty(name.toUtf8().constData(), updatedValue);
    }
}

// Reads the tokens that listText writes. The first pass finds the nesting depth, the second fills
// the lists, and the depth decides whether a list of one, two or three levels is returned. Levels
// are counted from bare brace tokens, so an element such as {a} is none. Without a level the
// result is invalid.
QVariant NMComponentEditor::nestedListFromStringList(const QStringList& strList)
{
    const QString open = QStringLiteral("{");
    const QString close = QStringLiteral("}");

    int level = 0;
    int depth = 0;
    for (const QString& raw : strList)
    {
        const QString token = raw.trimmed();
        if (token == open)
        {
            ++level;
            if (level > depth && level <= 3)
            {
                depth = level;
            }
        }
        else if (token == close)
        {
            --level;
        }
    }

    QStringList list;
    NestedList lists;
    NestedList3 lists3;
    // h counts the levels still to be opened before elements may come. For { { {a} {b} } { {c} } }
    // depth is 2: h goes 2, 1, 0 and takes a and b, rises to 1 on closing while (a, b) joins
    // lists, drops to 0 for c, and rises to 1 and 2 at the end.
    int h = depth;
    for (const QString& raw : strList)
    {
        const QString token = raw.trimmed();
        if (token == open)
        {
            switch (h)
            {
            case 3:
                lists3 = NestedList3();
                --h;
                break;
            case 2:
                lists = NestedList();
                --h;
                break;
            case 1:
                // Opening a level starts it empty, so a second inner list doesn't keep the
                // elements of the first.
                list = QStringList();
                --h;
                break;
            default:
                break;
            }
        }
        else if (token == close)
        {
            // A closed inner list is added to the level above if there is one. At depth 1 the list
            // is the result itself, so nothing is added.
            if (h == 0 && depth > 1)
            {
                lists << list;
            }
            else if (h == 1 && depth > 2)
            {
                lists3 << lists;
            }
            ++h;
        }
        else if (h == 0 && token.startsWith(open) && token.endsWith(close))
        {
            // Just the outer pair is cut: {} gives an empty element and {{x}} gives {x}. Blanks
            // around the braces were trimmed, blanks inside them stay.
            list << token.mid(1, token.size() - 2);
        }
    }

    switch (depth)
    {
    case 1:
        return list;
    case 2:
        return QVariant::fromValue(lists);
    case 3:
        return QVariant::fromValue(lists3);
    default:
        return QVariant();
    }
}
