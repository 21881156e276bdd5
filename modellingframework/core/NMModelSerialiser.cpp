/*
 * Turns model components into an XML document and builds a model back out of such a document. On
 * saving, the Qt properties of a component and of its process become typed value elements below a
 * common root element. On loading, the passes depend on their order: the text is checked,
 * components are created and registered, input references are rewritten to the registered names,
 * aggregates take in their members, and the host takes what is left. A map from the names in the
 * file to the names the controller gave out ties these passes together. Without a controller
 * nothing is created, and without a logger the log messages are dropped.
 */
#include "NMModelSerialiser.h"

#include <charconv>
#include <exception>

#include <QDomNode>
#include <QDomText>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaProperty>
#include <QSaveFile>
#include <QStringList>
#include <QTextCodec>
#include <QTime>
#include <QXmlStreamReader>

#include "NMDataComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMModelComponent.h"
#include "NMModelComponentFactory.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "nmCheckedEnum.h"
#include "nmlog.h"

namespace
{
using NMListStringList = QList<QStringList>;
using NMListListStringList = QList<QList<QStringList>>;

// The position of each name must equal the value of its enumerator: createValueElement indexes
// this array with the enumerator, and extractPropertyValue turns the position of a match back into
// one.
const char* const advanceParameterNames[] = {"NM_USE_UP", "NM_CYCLE", "NM_SYNC_WITH_HOST"};

// The shortest text that reads back to the same value.
template <typename TReal>
QString shortestDecimal(TReal value)
{
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer cannot run out and the error code needs no check.
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no
    // terminating zero, hence the length is taken from the returned pointer.
    const auto res = std::to_chars(buf, buf + sizeof(buf), value);
    return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
}

// An empty text gets no node, so that an element reads <string/> whether it was just written
// or read back from a file in append mode.
void appendText(QDomDocument& doc, QDomElement& elem, const QString& text)
{
    if (!text.isEmpty())
    {
        elem.appendChild(doc.createTextNode(text));
    }
}

// Comments and other non-element nodes carry nothing of the model, so every walk over
// children visits elements only.
template <typename TFunc>
void forEachChildElement(const QDomNode& parent, TFunc&& func)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
    {
        func(child);
    }
}

// Takes every child element as one entry, whatever its tag. An empty element gives an empty entry,
// so <string>a</string><string/> reads as two entries and later positions do not shift.
QStringList readStringList(const QDomElement& elem)
{
    QStringList list;
    forEachChildElement(elem, [&list](const QDomElement& e) { list << NMModelSerialiser::removeSurplusCR(e.text()); });
    return list;
}

// One level above readStringList: each child is a whole list, and a child without entries stays in
// the result as an empty list.
NMListStringList readListStringList(const QDomElement& elem)
{
    NMListStringList list;
    forEachChildElement(elem, [&list](const QDomElement& e) { list << readStringList(e); });
    return list;
}

// The outermost of the three nested readers, the counterpart of the list_list_stringlist branch in
// createValueElement.
NMListListStringList readListListStringList(const QDomElement& elem)
{
    NMListListStringList list;
    forEachChildElement(elem, [&list](const QDomElement& e) { list << readListStringList(e); });
    return list;
}

// Parsed directly as float: through a double, the shortest text of the largest float
// counts as out of range.
float parseFloat(const QString& text, bool* ok)
{
    // from_chars skips no leading blanks, so they are trimmed first. A character outside Latin-1
    // becomes a question mark here, which then fails to parse.
    const QByteArray latin = text.trimmed().toLatin1();
    float value = 0;
    // The text counts as a number only if it is in range and was used up to its last character:
    // "1.5" passes, while "1.5x" stops at the x and is refused.
    const auto res = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    *ok = res.ec == std::errc() && res.ptr == latin.constData() + latin.size() && !latin.isEmpty();
    return value;
}

// Numeric value elements: the widened type each is read into.
template <typename T, typename TParse>
QVariant parsedNumber(const QString& text, TParse parse)
{
    // Failure is reported as an invalid QVariant and not as 0, so that a caller can tell an
    // unreadable text from a real zero.
    bool ok = false;
    const T value = parse(text, &ok);
    return ok ? QVariant::fromValue<T>(value) : QVariant();
}

// The tag chooses the type, and the range that applies is that of the wider type: "300" under
// uchar reads as the ushort 300, while "70000" fails. Code that needs the narrow range has to
// check it after setting the value, as applyProperties does by reading the property back.
QVariant readNumber(const QString& tag, const QString& text)
{
    if (tag == QLatin1String("uchar") || tag == QLatin1String("ushort"))
    {
        return parsedNumber<ushort>(text, [](const QString& t, bool* ok) { return t.toUShort(ok); });
    }
    if (tag == QLatin1String("char") || tag == QLatin1String("short"))
    {
        return parsedNumber<short>(text, [](const QString& t, bool* ok) { return t.toShort(ok); });
    }
    if (tag == QLatin1String("uint"))
    {
        return parsedNumber<uint>(text, [](const QString& t, bool* ok) { return t.toUInt(ok); });
    }
    if (tag == QLatin1String("int"))
    {
        return parsedNumber<int>(text, [](const QString& t, bool* ok) { return t.toInt(ok); });
    }
    if (tag == QLatin1String("ulong"))
    {
        // A long has 32 bits on some platforms and 64 on others, so the 64-bit types are used to
        // read numbers written on either.
        return parsedNumber<qulonglong>(text, [](const QString& t, bool* ok) { return t.toULongLong(ok); });
    }
    if (tag == QLatin1String("long"))
    {
        return parsedNumber<qlonglong>(text, [](const QString& t, bool* ok) { return t.toLongLong(ok); });
    }
    if (tag == QLatin1String("float"))
    {
        return parsedNumber<float>(text, parseFloat);
    }
    if (tag == QLatin1String("double"))
    {
        return parsedNumber<double>(text, [](const QString& t, bool* ok) { return t.toDouble(ok); });
    }
    // A tag that names no number type ends here too, so an unknown value element looks to the
    // caller just like a number that could not be read.
    return QVariant();
}

// Numeric value elements: the text each is written as. uchar and char are written as
// decimal digits, since their raw characters could neither be parsed back nor, below
// 0x20, be stored in XML.
QString numberText(const QVariant& value)
{
    // The cast to int is needed because QVariant's own type enumeration has no entries for float,
    // char and the other small types; their ids come from QMetaType.
    switch (static_cast<int>(value.type()))
    {
    case QMetaType::Float:
        // The value stays a float on its way to the text: 0.1f is written as 0.1, but widened to
        // double it would come out as 0.10000000149011612.
        return shortestDecimal(value.value<float>());
    case QMetaType::Double:
        return shortestDecimal(value.toDouble());
    case QMetaType::Char:
        // The character 'A' is written as 65, which readNumber takes back as a short.
        return QString::number(static_cast<int>(value.value<char>()));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        // The unsigned types need a branch of their own, since an unsigned 64-bit value above the
        // signed maximum would turn negative in the signed default branch.
        return QString::number(value.toULongLong());
    default:
        return QString::number(value.toLongLong());
    }
}

// The document tree is built recursively, so a file nested deeply enough would overflow the stack;
// models nest about eight levels deep.
const int kMaxElementDepth = 1000;

/*! The number of the first line of \a bytes that is no UTF-8 text, 0 when every line is; no
 *  byte of a UTF-8 sequence is a line break, so each line is checked on its own. */
int firstNonUtf8Line(const QByteArray& bytes)
{
    // 106 is the number under which IANA registers UTF-8.
    QTextCodec* utf8 = QTextCodec::codecForMib(106);
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i)
    {
        // A new state for each line keeps a sequence broken off in one line from being charged to
        // the next.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        utf8->toUnicode(lines.at(i).constData(), lines.at(i).size(), &state);
        // Both counters matter: a wrong byte inside the line counts as invalid, whereas a sequence
        // cut short by the line's end, such as a lone 0xC3, is still waiting for its remaining
        // bytes.
        if (state.invalidChars > 0 || state.remainingChars > 0)
        {
            return i + 1;
        }
    }
    return 0;
}

/*! Reads \a file into \a doc; on failure \a reason says why, for the message after the file's
 *  name. The nesting is measured by a streaming pass before any tree is built. */
bool readModelDocument(QFile& file, QDomDocument& doc, QString& reason)
{
    // The content is read once and kept, as it is gone through three times: for the nesting, for
    // the encoding and for the tree.
    const QByteArray bytes = file.readAll();
    QXmlStreamReader xml(bytes);
    QString encoding;
    int depth = 0;
    // A syntax error also ends this loop and is not reported here. setContent meets it again below
    // and supplies the message with its line and column.
    while (!xml.atEnd())
    {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartDocument)
        {
            // Stays empty when the file declares no encoding, in which case XML assumes UTF-8. The
            // UTF-8 check below therefore covers both that case and a declared UTF-8, while a file
            // that declares, say, ISO-8859-1 is not held to it.
            encoding = xml.documentEncoding().toString();
        }
        // The depth is raised only for a start element, because the second operand is evaluated
        // only then. Level 1000 is still accepted and level 1001 is refused.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxElementDepth)
        {
            reason = QStringLiteral(" Its elements are nested more than %1 levels deep.").arg(kMaxElementDepth);
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
        {
            --depth;
        }
    }
    // the XML parsers would take bytes that are no UTF-8 as U+FFFD and change the names
    const int nonUtf8Line = encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
                                ? firstNonUtf8Line(bytes)
                                : 0;
    if (nonUtf8Line > 0)
    {
        reason = QStringLiteral(" Its line %1 is no UTF-8 text.").arg(nonUtf8Line);
        return false;
    }
    QString error;
    int line = 0;
    int column = 0;
    // The false leaves namespace processing off, so tag and attribute names are taken as they are
    // written. The parser gets the bytes and not a string, so that it follows the declared
    // encoding itself.
    if (!doc.setContent(bytes, false, &error, &line, &column))
    {
        reason = QStringLiteral(" %1 at line %2, column %3.").arg(error).arg(line).arg(column);
        return false;
    }
    return true;
}

// These are Qt's type names and at the same time the tags in the file. A type added here also
// needs its branch in readNumber, and numberText must write it in a form that branch can parse.
bool isNumberTypeName(const QString& typeName)
{
    static const QStringList names = {QStringLiteral("uchar"), QStringLiteral("char"),  QStringLiteral("uint"),
                                      QStringLiteral("int"),   QStringLiteral("ushort"), QStringLiteral("short"),
                                      QStringLiteral("ulong"), QStringLiteral("long"),   QStringLiteral("float"),
                                      QStringLiteral("double")};
    return names.contains(typeName);
}
} // namespace

NMModelSerialiser::NMModelSerialiser(QObject* parent) : QObject(parent)
{
    // The class name serves as the prefix of the log messages. It is taken from the static meta
    // object and so stays the same if a derived class is constructed.
    ctx = QString::fromLatin1(staticMetaObject.className());
}

void NMModelSerialiser::log(NMLogger::LogEventType type, const QString& msg) const
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg);
    }
}

// ------------------------------------------------------------------ writing

void NMModelSerialiser::serialiseComponent(NMModelComponent* comp, QDomDocument& doc)
{
    if (comp == nullptr)
    {
        log(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": cannot serialise NULL component!"));
        return;
    }
    // The caller has to supply a document that already has its root element. Without one there is
    // nowhere to attach the component, and the call returns without a message.
    QDomElement modelElem = doc.documentElement();
    if (modelElem.isNull())
    {
        return;
    }

    // The class name becomes the tag, and parseModelDocument hands that tag to the component
    // factory, so renaming a component class changes the file format.
    QDomElement compElem = doc.createElement(QString::fromLatin1(comp->metaObject()->className()));
    compElem.setAttribute(QStringLiteral("name"), comp->objectName());
    modelElem.appendChild(compElem);
    appendProperties(doc, compElem, comp);

    auto* aggr = qobject_cast<NMIterableComponent*>(comp);
    if (aggr == nullptr)
    {
        return;
    }
    // An aggregate is written either with its process or with its list of members, not with both:
    // this branch returns before the members are collected.
    if (NMProcess* proc = aggr->getProcess())
    {
        QDomElement procElem = doc.createElement(QStringLiteral("Process"));
        procElem.setAttribute(QStringLiteral("name"), QString::fromLatin1(proc->metaObject()->className()));
        compElem.appendChild(procElem);
        appendProperties(doc, procElem, proc);
        return;
    }

    // Only the names of direct members are stored. The members themselves are not written by this
    // call; each needs its own call to appear in the file.
    QStringList names;
    for (NMModelComponentIterator it = aggr->getComponentIterator(); !it.isAtEnd(); ++it)
    {
        names << (*it)->objectName();
    }
    // The element is written for an aggregate without members as well. The names are separated by
    // a blank and split there again on reading, so a component's name must not contain one.
    QDomElement subElem = doc.createElement(QStringLiteral("Subcomponents"));
    compElem.appendChild(subElem);
    appendText(doc, subElem, names.join(QLatin1Char(' ')));
}

// Walks the declared properties, inherited ones such as objectName included. Dynamic properties
// are not part of the meta object, so one that applyProperties kept on loading is not written on
// the next save.
void NMModelSerialiser::appendProperties(QDomDocument& doc, QDomElement& parent, const QObject* obj)
{
    const QMetaObject* meta = obj->metaObject();
    for (int p = 0; p < meta->propertyCount(); ++p)
    {
        const char* name = meta->property(p).name();
        QDomElement propElem = doc.createElement(QStringLiteral("Property"));
        propElem.setAttribute(QStringLiteral("name"), QString::fromLatin1(name));
        parent.appendChild(propElem);

        // A property whose type has no element form still gets its Property element, but an empty
        // one, and no message is logged.
        const QDomElement valueElem = createValueElement(doc, obj->property(name));
        if (!valueElem.isNull())
        {
            propElem.appendChild(valueElem);
        }
    }
}

// The value's type name selects the tag, and the list types call this method again for their
// entries. A list with one step ("a", "b") thus becomes a list_stringlist holding one stringlist
// with two string elements. A type that matches no branch yields a null element, which
// appendProperties leaves out.
QDomElement NMModelSerialiser::createValueElement(QDomDocument& doc, const QVariant& dataValue)
{
    const QString typeName = QString::fromLatin1(dataValue.typeName());
    QDomElement elem;

    if (typeName == QLatin1String("QString"))
    {
        elem = doc.createElement(QStringLiteral("string"));
        appendText(doc, elem, dataValue.toString());
    }
    else if (typeName == QLatin1String("QStringList"))
    {
        elem = doc.createElement(QStringLiteral("stringlist"));
        for (const QString& entry : dataValue.toStringList())
        {
            elem.appendChild(createValueElement(doc, QVariant(entry)));
        }
    }
    else if (typeName == QLatin1String("QList<QStringList>"))
    {
        elem = doc.createElement(QStringLiteral("list_stringlist"));
        for (const QStringList& entry : dataValue.value<NMListStringList>())
        {
            elem.appendChild(createValueElement(doc, QVariant(entry)));
        }
    }
    else if (typeName == QLatin1String("QList<QList<QStringList> >"))
    {
        // The blank between the closing brackets in the compared name belongs to the way Qt
        // normalises type names; without it this branch would not be reached.
        elem = doc.createElement(QStringLiteral("list_list_stringlist"));
        for (const NMListStringList& entry : dataValue.value<NMListListStringList>())
        {
            elem.appendChild(createValueElement(doc, QVariant::fromValue(entry)));
        }
    }
    else if (typeName == QLatin1String("NMItkDataObjectWrapper::NMComponentType"))
    {
        elem = doc.createElement(QStringLiteral("component_type"));
        // only an enumerator has a name
        const int type = dataValue.toInt();
        if (NMIsEnumerator<NMItkDataObjectWrapper::NMComponentType>(type))
        {
            appendText(doc, elem,
                       NMItkDataObjectWrapper::getComponentTypeString(
                           static_cast<NMItkDataObjectWrapper::NMComponentType>(type)));
        }
    }
    else if (typeName == QLatin1String("NMProcess::AdvanceParameter"))
    {
        elem = doc.createElement(QStringLiteral("advance_parameter"));
        // The check that follows also protects the array access: a number that is no enumerator
        // must not be used as an index. Its element stays empty, and on loading that is reported
        // as an unreadable value.
        const int policy = dataValue.toInt();
        if (NMIsEnumerator<NMProcess::AdvanceParameter>(policy))
        {
            appendText(doc, elem, QString::fromLatin1(advanceParameterNames[policy]));
        }
    }
    else if (typeName == QLatin1String("bool"))
    {
        elem = doc.createElement(QStringLiteral("bool"));
        appendText(doc, elem, dataValue.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    else if (isNumberTypeName(typeName))
    {
        elem = doc.createElement(typeName);
        appendText(doc, elem, numberText(dataValue));
    }
    return elem;
}

// Saves one component to a file. In append mode the component is added to the model already stored
// there; a file that is missing or empty is treated as in normal mode and starts with a new root
// element.
void NMModelSerialiser::serialiseComponent(NMModelComponent* comp, const QString& fileName, unsigned int indent,
                                           bool appendmode)
{
    const QString unableToCreate = ctx + QStringLiteral(": unable to create file '") + fileName + QStringLiteral("'!");

    QDomDocument doc;
    QFile existing(fileName);
    if (appendmode && existing.exists() && existing.size() > 0)
    {
        if (!existing.open(QIODevice::ReadOnly | QIODevice::Text))
        {
            log(NMLogger::NM_LOG_ERROR, unableToCreate);
            return;
        }
        QString reason;
        // Giving up here leaves the file as it is. Going on with a new document would replace the
        // components it already holds.
        if (!readModelDocument(existing, doc, reason))
        {
            log(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": failed reading document structure from '") + fileName
                                            + QStringLiteral("'!") + reason);
            return;
        }
        // The file must be closed before the commit below renames the new one over it, since
        // Windows does not replace a file that is still open.
        existing.close();
    }
    else
    {
        QDomElement modelElem = doc.createElement(QStringLiteral("Model"));
        modelElem.setAttribute(QStringLiteral("description"), QStringLiteral("the one and only model element"));
        doc.appendChild(modelElem);
    }

    // The component is put after those already in the document, and its name is not compared with
    // theirs. If a name then occurs twice, the later element gets the register entry on loading.
    serialiseComponent(comp, doc);

    // Written to a temporary file and renamed over the old one, so a failed save leaves the
    // previous model intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    {
        log(NMLogger::NM_LOG_ERROR, unableToCreate);
        return;
    }
    // The result of the write needs no check of its own: QSaveFile remembers a failed write, and
    // commit then returns false and leaves the old file in place.
    file.write(doc.toByteArray(static_cast<int>(indent)));
    if (!file.commit())
    {
        log(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": unable to write file '") + fileName + QStringLiteral("'!"));
    }
}

// ------------------------------------------------------------------ reading

QString NMModelSerialiser::removeSurplusCR(const QString& inStr)
{
    // Carriage returns are held back until the next character shows what they belong to. Those
    // right before a line feed are dropped, the others are kept: in "a\r\r\nb\rc" the first two go
    // and the third stays, which gives "a\nb\rc".
    QString out;
    out.reserve(inStr.size());
    int heldCR = 0;
    for (const QChar c : inStr)
    {
        if (c == QLatin1Char('\r'))
        {
            ++heldCR;
            continue;
        }
        if (c != QLatin1Char('\n'))
        {
            out.append(QString(heldCR, QLatin1Char('\r')));
        }
        heldCR = 0;
        out.append(c);
    }
    // Carriage returns at the very end are followed by no line feed and therefore belong to the
    // text.
    out.append(QString(heldCR, QLatin1Char('\r')));
    return out;
}

QVariant NMModelSerialiser::extractPropertyValue(const QDomElement& propElem)
{
    // Only the first child element counts as the value; further ones are ignored. A missing
    // element and an unreadable one both give an invalid QVariant, so a caller that must tell them
    // apart has to look at the element as well.
    const QDomElement valueElem = propElem.firstChildElement();
    if (valueElem.isNull())
    {
        return QVariant();
    }
    const QString tag = valueElem.tagName();
    const QString text = valueElem.text();

    if (tag == QLatin1String("string"))
    {
        return QVariant(removeSurplusCR(text));
    }
    if (tag == QLatin1String("stringlist"))
    {
        return QVariant(readStringList(valueElem));
    }
    if (tag == QLatin1String("list_stringlist"))
    {
        return QVariant::fromValue(readListStringList(valueElem));
    }
    if (tag == QLatin1String("list_list_stringlist"))
    {
        return QVariant::fromValue(readListListStringList(valueElem));
    }
    if (tag == QLatin1String("component_type"))
    {
        return QVariant::fromValue(NMItkDataObjectWrapper::getComponentTypeFromString(text));
    }
    if (tag == QLatin1String("advance_parameter"))
    {
        // Relies on the enumerators following one another without gaps, in the order of the name
        // array. The comparison is exact, so "nm_cycle" matches nothing and gives an invalid
        // value.
        for (int policy = NMProcess::NM_USE_UP; policy <= NMProcess::NM_SYNC_WITH_HOST; ++policy)
        {
            if (text == QLatin1String(advanceParameterNames[policy]))
            {
                return QVariant::fromValue(static_cast<NMProcess::AdvanceParameter>(policy));
            }
        }
        return QVariant();
    }
    if (tag == QLatin1String("bool"))
    {
        // specified: exactly "true" is true, every other text (also "True") is false
        return QVariant(text == QLatin1String("true"));
    }
    return readNumber(tag, text);
}

// Gives callers outside this file the same number parsing that loading uses, with the same
// widening: "12" as uchar comes back as a ushort, and an unreadable text as an invalid value.
QVariant NMModelSerialiser::numberFromText(const QString& typeName, const QString& text)
{
    return readNumber(typeName, text);
}

namespace
{
// specified: an aggregate ignores 0 iterations and counts step 0 as step 1, without a message
bool takesZeroByItsOwnRule(const QObject* obj, const QString& propName, const QVariant& value)
{
    // Lets applyProperties skip its message about a refused value. Only zero is exempt; a negative
    // number that the setter does not take is still reported.
    return qobject_cast<const NMIterableComponent*>(obj) != nullptr
           && (propName == QLatin1String("NumIterations") || propName == QLatin1String("IterationStep"))
           && value.toLongLong() == 0;
}
} // namespace

// Supplies the list for the warning about a misspelt property. objectName is left out, as every
// QObject has it and it says nothing about the class.
QStringList NMModelSerialiser::declaredPropertyNames(const QObject* obj)
{
    QStringList names;
    const QMetaObject* meta = obj->metaObject();
    for (int p = 0; p < meta->propertyCount(); ++p)
    {
        const QString name = QString::fromLatin1(meta->property(p).name());
        if (name != QLatin1String("objectName"))
        {
            names << name;
        }
    }
    return names;
}

// Each property is handled on its own: one that fails is logged and left alone, and the next one
// is still set. compName serves only the messages. keepObjectName is true for components and false
// for processes, whose names are not registered.
void NMModelSerialiser::applyProperties(QObject* obj, const QDomElement& elem, const QString& compName,
                                        bool keepObjectName)
{
    const auto logSetterFailure = [&](const QString& propName, const QString& what) {
        log(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": ") + compName + QStringLiteral(": failed setting '")
                                        + propName + QStringLiteral("': ") + what);
    };
    forEachChildElement(elem, [&](const QDomElement& propElem) {
        if (propElem.tagName() != QLatin1String("Property"))
        {
            // Process and Subcomponents elements are siblings of the properties;
            // parseModelDocument reads them itself.
            return;
        }
        const QString name = propElem.attribute(QStringLiteral("name"));
        // A registered component keeps the unique name the controller gave it.
        if (keepObjectName && name == QLatin1String("objectName"))
        {
            // The register and the later passes find the component by that name, so overwriting it
            // here would break the look-ups.
            return;
        }
        const QByteArray propName = name.toUtf8();
        const QVariant value = extractPropertyValue(propElem);
        const QDomElement valueElem = propElem.firstChildElement();
        // a value that does not read, or that the setter refuses, would leave the property at a
        // default the model never asked for
        // mended: a value that does not read gives the property its type's default, without a message — it is an error of the model file, as the step would run with a value the user never wrote
        if (!valueElem.isNull() && !value.isValid())
        {
            logSetterFailure(name, QStringLiteral("'%1' is no valid %2!").arg(valueElem.text(), valueElem.tagName()));
            return;
        }
        // an unknown pixel type would only surface later as a filter that could not be made
        if (valueElem.tagName() == QLatin1String("component_type")
            && value.value<NMItkDataObjectWrapper::NMComponentType>() == NMItkDataObjectWrapper::NM_UNKNOWN
            && valueElem.text().compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0)
        {
            // The text "unknown", in upper or lower case, asks for NM_UNKNOWN on purpose and
            // passes. Any other text that yields it ends here, and the property keeps the value it
            // had.
            logSetterFailure(name, QStringLiteral("the pixel type '%1' is unknown").arg(valueElem.text()));
            return;
        }
        // a name the object does not declare is kept as a dynamic property, which nothing reads:
        // most likely a misspelt one
        // mended: kept as a dynamic property without a message — a warning lists the class's properties, as a misspelt property silently ignored runs the step with another value than the one written
        if (obj->metaObject()->indexOfProperty(propName.constData()) < 0)
        {
            log(NMLogger::NM_LOG_WARN, ctx + QStringLiteral(": ") + compName + QStringLiteral(": '") + name
                                           + QStringLiteral("' is no property of ") + obj->metaObject()->className()
                                           + QStringLiteral(" and is kept as a dynamic property; its properties are: ")
                                           + declaredPropertyNames(obj).join(QStringLiteral(", ")));
        }
        try
        {
            // The return value would not help: it is false for a dynamic property, and it can be
            // true although the setter ignored the value. Integers are therefore read back below.
            obj->setProperty(propName.constData(), value);
            // integers only: a NaN never equals itself
            const QString tag = valueElem.tagName();
            // QVariant compares numbers across types, so a ushort 12 equals a uchar property
            // holding 12. If a setter keeps its old 5 when given -1, the 5 read back differs and
            // the refusal is logged.
            if (isNumberTypeName(tag) && tag != QLatin1String("float") && tag != QLatin1String("double")
                && obj->property(propName.constData()) != value && !takesZeroByItsOwnRule(obj, name, value))
            {
                logSetterFailure(name, QStringLiteral("the value %1 was refused!").arg(valueElem.text()));
            }
        }
        catch (const std::exception& e)
        {
            // The exception is stopped at this property, so one setter that throws does not end
            // the loading of the whole model.
            logSetterFailure(name, QString::fromUtf8(e.what()));
        }
        catch (...)
        {
            logSetterFailure(name, QStringLiteral("unknown error"));
        }
    });
}

// Changes nothing on the object; it only reports where the file differs from it.
// parseModelDocument calls it for the root component when the root's properties are not to be
// taken from the file.
void NMModelSerialiser::logUntakenProperties(const QObject* obj, const QDomElement& elem)
{
    forEachChildElement(elem, [&](const QDomElement& propElem) {
        const QString name = propElem.attribute(QStringLiteral("name"));
        if (propElem.tagName() != QLatin1String("Property") || name == QLatin1String("objectName"))
        {
            return;
        }
        const QVariant value = extractPropertyValue(propElem);
        // A value that does not read is passed over here. A property the object does not have
        // reads as an invalid value, which differs from a valid one, and so it is reported too.
        if (value.isValid() && obj->property(name.toUtf8().constData()) != value)
        {
            log(NMLogger::NM_LOG_WARN, ctx + QStringLiteral(": ") + obj->objectName()
                                           + QStringLiteral(": the open model keeps its '") + name
                                           + QStringLiteral("'; the file's value '")
                                           + propElem.firstChildElement().text() + QStringLiteral("' was not taken"));
        }
    });
}

// Returns the map from the names in the file to the names in the model. It is empty when the file
// could not be read, but also when the model was refused or holds no components, so the log has to
// tell these cases apart.
QMap<QString, QString> NMModelSerialiser::parseComponent(const QString& fileName, NMIterableComponent* importHost,
                                                         NMModelController* /*controller*/)
{
    QMap<QString, QString> nameRegister;
    QFile file(fileName);
    QDomDocument doc;
    QString reason;
    // a device or a pipe would be read without end
    if (!QFileInfo(fileName).isFile())
    {
        reason = QStringLiteral(" It is no regular file.");
    }
    else if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        reason = QLatin1Char(' ') + file.errorString() + QLatin1Char('.');
    }
    // readModelDocument runs only if no reason was found before, that is, only on an opened file,
    // and it fills in the reason itself when it fails.
    if (!reason.isEmpty() || !readModelDocument(file, doc, reason))
    {
        log(NMLogger::NM_LOG_ERROR,
            ctx + QStringLiteral(": unable to read input file '") + fileName + QStringLiteral("'!") + reason);
        return nameRegister;
    }
    parseModelDocument(nameRegister, doc, importHost);
    return nameRegister;
}

void NMModelSerialiser::parseModelDocument(QMap<QString, QString>& nameRegister, const QDomDocument& doc,
                                           NMIterableComponent* importHost)
{
    if (mController == nullptr)
    {
        return;
    }
    const QDomElement modelElem = doc.documentElement();

    // An unnamed component cannot be referred to; the whole model is refused before anything
    // is created, so that no half-read model is left behind.
    for (QDomElement e = modelElem.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    {
        if (e.attribute(QStringLiteral("name")).isEmpty())
        {
            log(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": detected unnamed component!"));
            return;
        }
    }

    // The root has two parts to play: it is the host when the caller names none, and it stands in
    // for the file's own root element.
    auto* root = qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("root")));
    NMIterableComponent* host = importHost != nullptr ? importHost : root;
    if (host == nullptr)
    {
        log(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": no model component to import into!"));
        return;
    }
    const bool intoRoot = host->objectName().compare(QLatin1String("root"), Qt::CaseInsensitive) == 0;

    NMProcessFactory& procFactory = NMProcessFactory::instance();
    procFactory.setOrvanePath(mController->getSetting(QStringLiteral("ORVANEPath")).toString());

    QList<NMModelComponent*> created;
    for (QDomElement compElem = modelElem.firstChildElement(); !compElem.isNull();
         compElem = compElem.nextSiblingElement())
    {
        const QString tag = compElem.tagName();
        const QString name = compElem.attribute(QStringLiteral("name"));
        const bool isRoot = name == QLatin1String("root");
        if (isRoot && (!intoRoot || root == nullptr))
        {
            // On an import below another aggregate the file's root is left out and gets no
            // register entry. Its list of members is then skipped as well, and those members that
            // no other aggregate lists go to the import host at the end.
            continue;
        }

        // The root is not created anew: the existing one is used, whatever tag the file gives it.
        NMModelComponent* comp = isRoot ? root : NMModelComponentFactory::instance().createModelComponent(tag);
        if (comp == nullptr)
        {
            log(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed creating a '") + tag + QStringLiteral("' component!"));
            // The other components are still read. As this one gets no register entry, inputs that
            // refer to it are dropped later and member lists pass over it.
            continue;
        }

        // The process is made before the component joins the model, so that a component
        // whose process is unknown never enters it and can never be taken for the root.
        auto* aggr = qobject_cast<NMIterableComponent*>(comp);
        const QDomElement procElem = compElem.firstChildElement(QStringLiteral("Process"));
        const bool hasProcElem = aggr != nullptr && !procElem.isNull();
        const QString procClass = procElem.attribute(QStringLiteral("name"));
        NMProcess* proc = nullptr;
        if (hasProcElem && !procClass.isEmpty())
        {
            proc = procFactory.createProcess(procClass);
            if (proc == nullptr)
            {
                // specified: the unclosed quote
                const QString msg = QStringLiteral("Failed to create process component '") + name
                                    + QStringLiteral("(") + procClass + QStringLiteral(") - skipping it!");
                log(NMLogger::NM_LOG_ERROR, msg);
                NMWarn(ctx.toStdString(), << msg.toStdString());
                QStringList classes;
                for (const QString& alias : procFactory.getRegisteredComponents())
                {
                    classes << procFactory.procNameFromAlias(alias);
                }
                log(NMLogger::NM_LOG_ERROR,
                    QStringLiteral("'%1' is no process class; the classes are: %2. The component is left out, and "
                                   "orvaneengine does not run a model file with such an error.")
                        .arg(procClass, classes.join(QStringLiteral(", "))));
                if (!isRoot)
                {
                    // The component has not been handed to the controller yet, so it must be
                    // deleted here. The root belongs to the model and stays.
                    delete comp;
                }
                continue;
            }
        }

        if (isRoot)
        {
            nameRegister.insert(name, name);
        }
        else
        {
            // The name has to be set before addComponent, which returns the name the component
            // really got. If "calc" is already taken in the model, the register maps "calc" to the
            // new name, and all references in the file are resolved through that entry.
            comp->setObjectName(name);
            nameRegister.insert(name, mController->addComponent(comp, nullptr));
            created << comp;
        }
        if (isRoot && !mTakeRootProperties)
        {
            logUntakenProperties(comp, compElem);
        }
        else
        {
            applyProperties(comp, compElem, comp->objectName(), true);
        }

        if (hasProcElem)
        {
            if (proc != nullptr)
            {
                // The class name is only the starting value: an objectName property in the file
                // replaces it, because the call below does not keep the name.
                proc->setObjectName(procClass);
                applyProperties(proc, procElem, comp->objectName(), false);
            }
            // The process is handed over last, with its properties already set.
            aggr->setProcess(proc);
        }
    }

    // Must wait until every component is registered, as an input may name a component that comes
    // later in the file.
    harmoniseInputComponentNames(nameRegister, mController);

    for (QDomElement compElem = modelElem.firstChildElement(); !compElem.isNull();
         compElem = compElem.nextSiblingElement())
    {
        const QString name = compElem.attribute(QStringLiteral("name"));
        const QDomElement subElem = compElem.firstChildElement(QStringLiteral("Subcomponents"));
        // For a name that is not registered, value() gives an empty text, so it is the contains()
        // test below that decides whether the element is used.
        auto* aggr = qobject_cast<NMIterableComponent*>(mController->getComponent(nameRegister.value(name)));
        if (!nameRegister.contains(name) || aggr == nullptr || subElem.isNull())
        {
            continue;
        }
        // Several blanks in a row give no empty member names.
        const QStringList members = subElem.text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& member : members)
        {
            // Members are looked up through the register and not directly in the controller.
            // Otherwise a component of the same name that was in the model before could be taken
            // instead of the one from this file.
            NMModelComponent* comp =
                nameRegister.contains(member) ? mController->getComponent(nameRegister.value(member)) : nullptr;
            // a member listed twice, or an aggregate listing itself, would corrupt the chain
            if (comp != nullptr && comp != aggr && comp->getHostComponent() == nullptr)
            {
                aggr->addModelComponent(comp);
            }
        }
    }

    // Whatever no aggregate has claimed goes to the host. The root is left out, since it has no
    // host by nature. A QMap is walked in the order of its keys, so these components are added
    // sorted by their names in the file and not in file order.
    for (const QString& regName : qAsConst(nameRegister))
    {
        NMModelComponent* comp = mController->getComponent(regName);
        if (comp != nullptr && comp->getHostComponent() == nullptr && regName != QLatin1String("root"))
        {
            host->addModelComponent(comp);
        }
    }
    // A component whose name the file uses twice lost its register entry to the later one;
    // it is placed all the same, so that nothing of the file is lost.
    for (NMModelComponent* comp : qAsConst(created))
    {
        if (comp->getHostComponent() == nullptr)
        {
            host->addModelComponent(comp);
        }
    }
}

QString NMModelSerialiser::harmonisedInput(const QString& spec, const QString& compName,
                                           const QMap<QString, QString>& nameRegister)
{
    if (!spec.contains(QLatin1Char(':')))
    {
        // A name that is not registered gives an empty text, which the caller drops from the step.
        return nameRegister.value(spec);
    }
    const QStringList parts = spec.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() == 2)
    {
        // an output of a component that is not in the register points nowhere
        const QString newName = nameRegister.value(parts.at(0));
        // Only the component's name is exchanged. With "calc" registered as "calc2", "calc:1"
        // becomes "calc2:1".
        return newName.isEmpty() ? QString() : newName + QLatin1Char(':') + parts.at(1);
    }
    log(NMLogger::NM_LOG_WARN, ctx + QStringLiteral(": ") + compName + QStringLiteral(" seems to contain an ")
                                   + QStringLiteral("ill formatted component input string: '") + spec
                                   + QStringLiteral("' - we just go for the name then!"));
    // With the same register, "calc:1:2" has three parts and "calc:" has one; both end as "calc2"
    // after the warning. A lone ":" has no parts at all and gives an empty text.
    return parts.isEmpty() ? QString() : nameRegister.value(parts.at(0));
}

// Replaces the file's names in the inputs by the names in the model. It is meant to run once per
// load: a second run would look up names already replaced and drop those that are no key of the
// register.
void NMModelSerialiser::harmoniseInputComponentNames(QMap<QString, QString>& nameRegister,
                                                     NMModelController* controller)
{
    if (controller == nullptr)
    {
        return;
    }
    for (const QString& regName : qAsConst(nameRegister))
    {
        NMModelComponent* comp = controller->getComponent(regName);
        auto* aggr = qobject_cast<NMIterableComponent*>(comp);
        // Only aggregates with a process and data components have their inputs rewritten; an
        // aggregate that merely groups others is skipped, as is a name the controller does not
        // find.
        const bool handled =
            (aggr != nullptr && aggr->getProcess() != nullptr) || qobject_cast<NMDataComponent*>(comp) != nullptr;
        if (!handled)
        {
            continue;
        }

        // A step whose references all fail keeps its place (empty), so later steps stay
        // aligned with their iteration steps.
        QList<QStringList> newInputs;
        // The outer list has one entry per iteration step. If only "a" is registered, as "a1", the
        // steps ("a", "x") and ("x") become ("a1") and an empty step.
        for (const QStringList& stepInputs : comp->getInputs())
        {
            QStringList newStep;
            for (const QString& spec : stepInputs)
            {
                const QString newSpec = harmonisedInput(spec, comp->objectName(), nameRegister);
                if (!newSpec.isEmpty())
                {
                    newStep << newSpec;
                }
            }
            newInputs << newStep;
        }
        // The list is replaced as a whole once all steps are done, so the component does not see a
        // mixture of old and new names.
        comp->setInputs(newInputs);
    }
}
