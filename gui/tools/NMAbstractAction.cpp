/*
 * Implements a menu action that stands for a user tool whose configuration lives in an SQLite
 * table. readToolTable turns the table's rows into outputs, trigger keys and input parameters;
 * each parameter is kept as a dynamic property of the action, with its type in mMapInputType.
 * saveSettings takes the opposite path and writes the dynamic properties back to the InputValue
 * column. Each of these operations opens the table anew through getToolTable, and a null pointer
 * from there means it could not be opened. The tool's popup menu is built when setTrigger is first
 * called, not in the constructors.
 */
#include "NMAbstractAction.h"

#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QTime>

#include "nmFileSystemName.h"

namespace
{
const QString kNull = QStringLiteral("NULL");

/*! True for text that names an entry of a column pair: "NULL" (exact case) names none. */
bool isEntry(const QString& text)
{
    return !text.isEmpty() && text != kNull;
}

// Reads one cell as text; the bytes are taken as UTF-8.
QString cellText(otb::SQLiteTable* tab, const char* column, long long rowId)
{
    return QString::fromStdString(tab->GetStrValue(std::string(column), rowId));
}
} // namespace

NMAbstractAction::NMAbstractAction(QObject* parent)
    : QAction(parent), mMenu(nullptr), mLogger(nullptr), mDialog(nullptr)
{
}

NMAbstractAction::NMAbstractAction(const QString& text, QObject* parent)
    : QAction(text, parent), mMenu(nullptr), mLogger(nullptr), mDialog(nullptr)
{
}

NMAbstractAction::NMAbstractAction(const QIcon& icon, const QString& text, QObject* parent)
    : QAction(icon, text, parent), mMenu(nullptr), mLogger(nullptr), mDialog(nullptr)
{
}

NMAbstractAction::~NMAbstractAction()
{
    // The menu is created without a parent and QAction::setMenu() takes no ownership, so it must
    // be deleted here.
    delete mMenu;
    delete mDialog;
}

// Without a logger the message is dropped, so callers need no check of their own.
void NMAbstractAction::log(NMLogger::LogEventType type, const QString& msg) const
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg);
    }
}

// Returning true swallows the event: a key press never reaches a watched plain QDialog, so Escape
// does not close it and Enter does not press its default button. The class name is compared
// exactly, so a dialog subclass with its own Q_OBJECT macro still gets its keys.
bool NMAbstractAction::eventFilter(QObject* obj, QEvent* event)
{
    return obj != nullptr && event != nullptr && event->type() == QEvent::KeyPress &&
           qstrcmp(obj->metaObject()->className(), "QDialog") == 0;
}

// Keeps a lookup in both directions, type to key and key to type, with one key per type.
void NMAbstractAction::setTrigger(const QString& key, NMActionTriggerType type)
{
    if (type != NM_ACTION_TRIGGER_NIL)
    {
        const QString previous = mMapTypeTrigger.value(type);
        if (!previous.isEmpty())
        {
            // Without this the replaced key would still lead to the type: after "a" and then "b"
            // for the same type, only "b" may be found.
            mMapTriggerType.remove(previous);
        }
        mMapTypeTrigger.insert(type, key);
        mMapTriggerType.insert(key, type);
        if (type == NM_ACTION_TRIGGER_ID || type == NM_ACTION_TRIGGER_REGION || type == NM_ACTION_TRIGGER_POLY)
        {
            // These trigger kinds make the action a toggle that stays pressed;
            // NM_ACTION_TRIGGER_NIL turns it back into a plain button below.
            setCheckable(true);
        }
    }
    else
    {
        // a tool that runs on click keeps no key
        mMapTypeTrigger.insert(type, QString());
        setCheckable(false);
    }
    // Later calls keep the existing menu, so reading the configuration again does not rebuild it.
    if (mMenu == nullptr)
    {
        initMenu();
    }
}

// Rebuilds the menu from the table below. metaObject() is virtual, so slots added by a derived
// class are found, but not while this base class is still being constructed.
void NMAbstractAction::initMenu()
{
    delete mMenu;
    mMenu = new QMenu();
    const struct
    {
        const char* text;
        const char* icon;
        const char* slot;
        bool separatorAfter;
    } entries[] = {{"Configure ...", nullptr, SLOT(callConfigDlg()), true},
                   {"Stop!", ":model-stop-icon.png", SLOT(requestAbort()), false},
                   {"Reset", ":model-reset-icon.png", SLOT(resetUserModel()), true},
                   {"Reload", nullptr, SLOT(reloadModel()), true},
                   {"Remove", nullptr, SLOT(requestRemoveTool()), false}};
    for (const auto& entry : entries)
    {
        auto* act = new QAction(QString::fromLatin1(entry.text), mMenu);
        if (entry.icon != nullptr)
        {
            act->setIcon(QIcon(QString::fromLatin1(entry.icon)));
        }
        mMenu->addAction(act);
        // the run entries answer only in a tool that runs a model; the slot names carry the
        // SLOT() code digit in front
        if (metaObject()->indexOfSlot(QMetaObject::normalizedSignature(entry.slot + 1).constData()) >= 0)
        {
            connect(act, SIGNAL(triggered()), this, entry.slot);
        }
        if (entry.separatorAfter)
        {
            mMenu->addSeparator();
        }
    }
    setMenu(mMenu);
}

// Table and file share one name: model "abc" is read from table "abcTool" in "abcTool.ovd" under
// mModelPath. The file must already exist and be readable, otherwise the result is null. Pass
// false for bReadOnly only to write.
otb::SQLiteTable::Pointer NMAbstractAction::getToolTable(bool bReadOnly)
{
    const QString tableName = QStringLiteral("%1Tool").arg(mModelName);
    const QString fileName = QStringLiteral("%1/%2.ovd").arg(mModelPath, tableName);
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isReadable())
    {
        return nullptr;
    }
    otb::SQLiteTable::Pointer tab = otb::SQLiteTable::New();
    tab->SetUseSharedCache(false);
    if (!tab->SetDbFileName(nmFileSystemName(fileName)))
    {
        return nullptr;
    }
    // The mode has to be chosen before openConnection() uses it.
    tab->SetOpenReadOnly(bReadOnly);
    if (!tab->openConnection() || !tab->SetTableName(tableName.toStdString()) || !tab->PopulateTableAdmin())
    {
        return nullptr;
    }
    return tab;
}

otb::SQLiteTable::Pointer NMAbstractAction::openConfigTable()
{
    otb::SQLiteTable::Pointer tab = getToolTable(true);
    if (tab.IsNull())
    {
        log(NMLogger::NM_LOG_WARN, QStringLiteral("%1: Reloading tool configuration failed!").arg(mModelName));
    }
    return tab;
}

// The signal comes last, so a directly connected receiver that queries the action already sees the
// new value and type.
void NMAbstractAction::updateActionParameter(const QString& key, QVariant value, NMActionInputType type)
{
    setProperty(key.toUtf8().constData(), value);
    mMapInputType.insert(key, type);
    emit updatedActionParameter(key, value);
}

void NMAbstractAction::reloadUserConfig()
{
    otb::SQLiteTable::Pointer tab = openConfigTable();
    if (tab.IsNotNull())
    {
        readToolTable(tab, false);
    }
}

// Replaces the outputs and inputs by those of the table. With trimTypes, blanks around the type
// names are ignored; otherwise they must match the enumerator names as stored.
void NMAbstractAction::readToolTable(otb::SQLiteTable* tab, bool trimTypes)
{
    mOutputs.clear();
    for (auto it = mMapInputType.constBegin(); it != mMapInputType.constEnd(); ++it)
    {
        // Setting an invalid QVariant removes a dynamic property, so saveSettings will not write
        // back inputs of the former configuration. The keys come from mMapInputType, which
        // therefore is cleared only afterwards.
        setProperty(it.key().toUtf8().constData(), QVariant());
    }
    mMapInputType.clear();

    // the rows that exist, in row-id order: ids may have gaps
    QList<long long> rowIds;
    if (tab->PrepareColumnIterator(tab->GetPrimaryKey(), " ORDER BY 1"))
    {
        bool ok = true;
        for (long long id = tab->NextIntValue(ok); ok; id = tab->NextIntValue(ok))
        {
            rowIds << id;
        }
    }

    auto typeText = [trimTypes](const QString& text) { return trimTypes ? text.trimmed() : text; };
    // Collected locally and assigned after the loop; receivers of updatedActionParameter that run
    // during the loop still see mOutputs empty.
    NMOutputMap outputs;
    for (const long long row : rowIds)
    {
        const QString output = cellText(tab, "Output", row);
        const QString outputType = cellText(tab, "OutputType", row);
        if (isEntry(output) && isEntry(outputType))
        {
            const int type = enumValue<NMActionOutputType>(typeText(outputType));
            // A negative value marks a type name the enum does not know; such an output, and
            // likewise such a trigger below, is skipped.
            if (type >= 0)
            {
                outputs.insert(output, static_cast<NMActionOutputType>(type));
            }
        }

        const QString trigger = cellText(tab, "Trigger", row);
        const QString triggerType = cellText(tab, "TriggerType", row);
        if (isEntry(trigger) && isEntry(triggerType))
        {
            const int type = enumValue<NMActionTriggerType>(typeText(triggerType));
            if (type >= 0)
            {
                setTrigger(trigger, static_cast<NMActionTriggerType>(type));
            }
        }

        // an SQL NULL reads as "NULL": rows that only declare an output or a trigger add no
        // input
        const QString input = cellText(tab, "Input", row);
        if (isEntry(input))
        {
            const QString inputTypeText = cellText(tab, "InputValueType", row);
            const int type =
                inputTypeText.isEmpty() ? int(NM_ACTION_INPUT_UNKNOWN) : enumValue<NMActionInputType>(typeText(inputTypeText));
            QString value = cellText(tab, "InputValue", row);
            if (type == NM_ACTION_INPUT_LAYER_SELECTION)
            {
                // no row chosen yet
                value = QStringLiteral("-1");
            }
            updateActionParameter(input, value, static_cast<NMActionInputType>(type));
        }
    }
    mOutputs = outputs;
    populateSettingsBrowser();
}

// Fills list with the choices for param and returns the index of its current value. -1 means no
// table, no choices column for a parameter that is not boolean, or a current value that is not
// among the choices.
int NMAbstractAction::fetchEnumValues(const QString& param, QStringList& list)
{
    list.clear();
    otb::SQLiteTable::Pointer tab = getToolTable(true);
    if (tab.IsNull())
    {
        return -1;
    }
    const QString current = property(param.toUtf8().constData()).toString();
    // The choices of parameter "Mode" stand in column "ModeEnum", one per row.
    const std::string column = QStringLiteral("%1Enum").arg(param).toStdString();
    if (tab->ColumnExists(column) < 0)
    {
        if (getInputType(param) == NM_ACTION_INPUT_BOOLEAN)
        {
            list << QStringLiteral("yes") << QStringLiteral("no");
            // Everything but "yes", an unset property included, counts as "no".
            return current.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ? 0 : 1;
        }
        return -1;
    }
    if (tab->PrepareColumnIterator(column))
    {
        bool ok = true;
        for (const char* text = tab->NextTextValue(ok); ok; text = tab->NextTextValue(ok))
        {
            const QString value = QString::fromUtf8(text);
            // Rows without a choice are skipped, here with "NULL" in any case.
            if (!value.isEmpty() && value.compare(kNull, Qt::CaseInsensitive) != 0)
            {
                list << value;
            }
        }
    }
    // Must precede indexOf so that the index fits the returned list: "a", "a", "b" with current
    // "b" gives 1, not 2.
    list.removeDuplicates();
    return list.indexOf(current);
}

bool NMAbstractAction::saveSettings()
{
    log(NMLogger::NM_LOG_DEBUG, QStringLiteral("saving settings ..."));
    otb::SQLiteTable::Pointer tab = getToolTable(false);
    if (tab.IsNull())
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed saving the tool setting!"));
        return false;
    }
    if (tab->ColumnExists("InputValue") < 0)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Invalid tool table field 'InputValue' is missing!"));
        return false;
    }
    // One write per property, each addressed by its name in the Input column; the first error ends
    // the save, leaving the remaining properties unwritten.
    for (const QByteArray& name : dynamicPropertyNames())
    {
        // value and input name are bound, so any text is stored as it is
        const std::string key = QString::fromUtf8(name).toStdString();
        otb::AttributeTable::ColumnValue where;
        where.type = otb::AttributeTable::ATTYPE_STRING;
        where.setText(key.c_str(), key.size(), key.size() + 1);
        tab->SetValue("InputValue", "\"Input\" = ?2", property(name.constData()).toString().toStdString(), {where});
        // SetValue's outcome is read from the table's last log message, so nothing else may use
        // tab in between.
        const QString msg = QString::fromStdString(tab->getLastLogMsg());
        if (msg.startsWith(QLatin1String("SQLite3 ERROR")))
        {
            log(NMLogger::NM_LOG_ERROR, msg);
            return false;
        }
    }
    log(NMLogger::NM_LOG_DEBUG, QStringLiteral("UserTool '%1': Configuration saved!").arg(mModelName));
    return true;
}

// Only announces the wish. Deleting the action directly in a receiver would also destroy mMenu
// while its entry's triggered() signal is still being delivered.
void NMAbstractAction::requestRemoveTool()
{
    emit signalRemoveUserTool(this);
}
