/*
 * Applies a YAML model configuration to a controller's settings and to the properties of its
 * components, reporting the outcome through the caller's report object. For a component entry, the
 * code first picks the object that holds the property, the component or its process, then converts
 * the YAML value by the type that object's meta-object declares, and finally writes it with
 * setProperty. A conversion that fails yields an invalid QVariant, which is the signal the apply
 * loop tests. Entries take effect one by one in file order, and nothing is rolled back when the
 * loop stops early.
 */
#include "NMYamlModelConfig.h"

#include <string>

#include <QMetaProperty>
#include <QStringList>

#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMProcess.h"

namespace
{
/*! The texts of a sequence of scalars; \a ok turns false for any other node, so that a single
 *  value given for a list is refused rather than read as an empty list. */
QStringList yamlStringList(const YAML::Node& node, bool& ok)
{
    QStringList list;
    // The flag is shared by the nested list readers: once false it stays false and ends their
    // loops too. The list returned then is partial and must not be used, which listValue ensures.
    ok = ok && isYamlSequence(node);
    for (std::size_t i = 0; ok && i < node.size(); ++i)
    {
        ok = node[i].IsScalar();
        if (ok)
        {
            list << yamlText(node[i]);
        }
    }
    return list;
}

QList<QStringList> yamlStringListList(const YAML::Node& node, bool& ok)
{
    QList<QStringList> list;
    ok = ok && isYamlSequence(node);
    for (std::size_t i = 0; ok && i < node.size(); ++i)
    {
        list << yamlStringList(node[i], ok);
    }
    return list;
}

QList<QList<QStringList>> yamlStringListListList(const YAML::Node& node, bool& ok)
{
    QList<QList<QStringList>> list;
    ok = ok && isYamlSequence(node);
    for (std::size_t i = 0; ok && i < node.size(); ++i)
    {
        list << yamlStringListList(node[i], ok);
    }
    return list;
}

/*! The list \a read gives, or an invalid value when it finds a node that is no list. */
template <class TRead>
QVariant listValue(TRead read)
{
    bool ok = true;
    const auto list = read(ok);
    // The variant carries the exact list type the lambda returned, so it matches the declared type
    // of the property it is written to.
    return ok ? QVariant::fromValue(list) : QVariant();
}

bool isListType(const QByteArray& type)
{
    // Compared as plain text with the meta-object's type name, so the blank between the closing
    // brackets matters. A list type added here also needs its branch in parseYamlSetting.
    return type == "QStringList" || type == "QList<QStringList>" || type == "QList<QList<QStringList> >";
}

/*! The declared type of \a obj's property \a name, or an empty text. */
QByteArray propertyType(const QObject* obj, const QString& name)
{
    const QMetaObject* meta = obj->metaObject();
    const int idx = meta->indexOfProperty(name.toUtf8().constData());
    return idx < 0 ? QByteArray() : QByteArray(meta->property(idx).typeName());
}
} // namespace

QString yamlText(const YAML::Node& node)
{
    QString text = QString::fromStdString(node.as<std::string>());
    // A null QString would make the QVariant null, and applyYamlModelConfig would then report an
    // empty text as an invalid value instead of writing it.
    return text.isNull() ? QStringLiteral("") : text;
}

bool isYamlSequence(const YAML::Node& node)
{
    return node.IsDefined() && node.IsSequence();
}

QVariant parseYamlSetting(const YAML::const_iterator& nit, const QObject* obj)
{
    const YAML::Node value = nit->second;
    if (obj == nullptr)
    {
        // Without an object there is no declared type to convert by, so [a, b, c] becomes the text
        // "a b c".
        if (isYamlSequence(value))
        {
            bool ok = true;
            const QStringList list = yamlStringList(value, ok);
            return ok ? QVariant(list.join(QLatin1Char(' '))) : QVariant();
        }
        return yamlText(value);
    }

    const QByteArray type = propertyType(obj, QString::fromStdString(nit->first.as<std::string>()));
    if (type == "QString")
    {
        return yamlText(value);
    }
    if (type == "QStringList")
    {
        return listValue([&](bool& ok) { return yamlStringList(value, ok); });
    }
    if (type == "QList<QStringList>")
    {
        return listValue([&](bool& ok) { return yamlStringListList(value, ok); });
    }
    if (type == "QList<QList<QStringList> >")
    {
        return listValue([&](bool& ok) { return yamlStringListListList(value, ok); });
    }
    // the other types take a single value, written as the model file writes it
    if (type.isEmpty() || !value.IsScalar())
    {
        // An empty type means the object declares no such property; maps and sequences end here
        // too.
        return QVariant();
    }
    if (type == "bool")
    {
        bool flag = false;
        // Calling decode directly reports a text that is no flag by its return value, where
        // as<bool>() would throw and end the whole configuration.
        return YAML::convert<bool>::decode(value, flag) ? QVariant(flag) : QVariant();
    }
    if (type == "NMItkDataObjectWrapper::NMComponentType")
    {
        const NMItkDataObjectWrapper::NMComponentType pixel =
            NMItkDataObjectWrapper::getComponentTypeFromString(yamlText(value));
        return pixel == NMItkDataObjectWrapper::NM_UNKNOWN ? QVariant() : QVariant::fromValue(pixel);
    }
    return NMModelSerialiser::numberFromText(QString::fromLatin1(type), yamlText(value));
}

bool applyYamlModelConfig(const YAML::Node& modelConfig, NMModelController* controller, NMYamlConfigReport& report)
{
    for (YAML::const_iterator it = modelConfig.begin(); it != modelConfig.end(); ++it)
    {
        // An entry without content is skipped before its name is looked up, so a bare unknown
        // component name doesn't stop the configuration.
        if (!it->second.IsDefined() || it->second.IsNull())
        {
            continue;
        }

        const QString entryName = QString::fromStdString(it->first.as<std::string>());
        if (entryName == QLatin1String("Settings"))
        {
            for (YAML::const_iterator sit = it->second.begin(); sit != it->second.end(); ++sit)
            {
                const QString key = QString::fromStdString(sit->first.as<std::string>());
                const QString text = parseYamlSetting(sit, nullptr).toString();
                // Settings take effect when their entry is reached, so components listed before
                // "Settings" have already been written by then.
                controller->updateSettings(key, text);
                report.settingApplied(key, text);
            }
            continue;
        }

        NMModelComponent* comp = controller->getComponent(entryName);
        if (comp == nullptr)
        {
            report.componentNotFound(entryName);
            return true;
        }

        NMIterableComponent* aggregate = qobject_cast<NMIterableComponent*>(comp);
        for (YAML::const_iterator pit = it->second.begin(); pit != it->second.end(); ++pit)
        {
            const QString propName = QString::fromStdString(pit->first.as<std::string>());
            QObject* target = comp;
            // The component's own property wins when the process has one of the same name. If
            // neither has it, the target stays the component, and the missing type leads to the
            // invalid value report below.
            if (!controller->getPropertyList(comp).contains(propName) && aggregate != nullptr
                && aggregate->getProcess() != nullptr
                && controller->getPropertyList(aggregate->getProcess()).contains(propName))
            {
                target = aggregate->getProcess();
            }

            const QVariant value = parseYamlSetting(pit, target);
            const QString fullName = entryName + QLatin1Char(':') + propName;
            const QByteArray type = propertyType(target, propName);
            const bool bDeclared = !type.isEmpty();
            // Tested before the general check, since a scalar given for a list is invalid as well
            // and would get the less precise report. For a QStringList property, the value 5 is
            // refused here, while [5] gives a list of one entry.
            if (isListType(type) && pit->second.IsScalar())
            {
                report.listExpected(fullName, yamlText(pit->second));
                continue;
            }
            if (!value.isValid() || value.isNull())
            {
                QStringList properties;
                if (!bDeclared)
                {
                    // Only an unknown name gets the list of candidates; for a declared property
                    // the value is at fault, not the name.
                    properties = NMModelSerialiser::declaredPropertyNames(comp);
                    if (aggregate != nullptr && aggregate->getProcess() != nullptr)
                    {
                        properties << NMModelSerialiser::declaredPropertyNames(aggregate->getProcess());
                    }
                    properties.removeDuplicates();
                }
                report.invalidValue(fullName, properties);
                // a declared property keeps its value rather than being reset to its type's default
                if (bDeclared)
                {
                    continue;
                }
            }

            // An undeclared name arrives here with an invalid value, for which setProperty returns
            // false and creates no dynamic property, so the report sees it as not written.
            report.propertyWritten(fullName, value, target->setProperty(propName.toUtf8().constData(), value));
        }
    }
    return false;
}
