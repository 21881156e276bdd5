#include "NMYamlModelConfig.h"

#include <string>

#include <QMetaProperty>
#include <QStringList>

#include "NMIterableComponent.h"
#include "NMModelController.h"
#include "NMProcess.h"

namespace
{
QStringList yamlStringList(const YAML::Node& node)
{
    QStringList list;
    if (isYamlSequence(node))
    {
        for (std::size_t i = 0; i < node.size(); ++i)
        {
            list << yamlText(node[i]);
        }
    }
    return list;
}

QList<QStringList> yamlStringListList(const YAML::Node& node)
{
    QList<QStringList> list;
    if (isYamlSequence(node))
    {
        for (std::size_t i = 0; i < node.size(); ++i)
        {
            list << yamlStringList(node[i]);
        }
    }
    return list;
}

QList<QList<QStringList>> yamlStringListListList(const YAML::Node& node)
{
    QList<QList<QStringList>> list;
    if (isYamlSequence(node))
    {
        for (std::size_t i = 0; i < node.size(); ++i)
        {
            list << yamlStringListList(node[i]);
        }
    }
    return list;
}
} // namespace

QString yamlText(const YAML::Node& node)
{
    QString text = QString::fromStdString(node.as<std::string>());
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
        if (isYamlSequence(value))
        {
            return yamlStringList(value).join(QLatin1Char(' '));
        }
        return yamlText(value);
    }

    const QString name = QString::fromStdString(nit->first.as<std::string>());
    const QMetaObject* meta = obj->metaObject();
    const int idx = meta->indexOfProperty(name.toUtf8().constData());
    if (idx < 0)
    {
        return QVariant();
    }

    const QByteArray type = meta->property(idx).typeName();
    if (type == "QString")
    {
        return yamlText(value);
    }
    if (type == "QStringList")
    {
        return yamlStringList(value);
    }
    if (type == "QList<QStringList>")
    {
        return QVariant::fromValue(yamlStringListList(value));
    }
    if (type == "QList<QList<QStringList> >")
    {
        return QVariant::fromValue(yamlStringListListList(value));
    }
    return QVariant();
}

bool applyYamlModelConfig(const YAML::Node& modelConfig, NMModelController* controller, NMYamlConfigReport& report)
{
    for (YAML::const_iterator it = modelConfig.begin(); it != modelConfig.end(); ++it)
    {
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
            if (!controller->getPropertyList(comp).contains(propName) && aggregate != nullptr
                && aggregate->getProcess() != nullptr
                && controller->getPropertyList(aggregate->getProcess()).contains(propName))
            {
                target = aggregate->getProcess();
            }

            const QVariant value = parseYamlSetting(pit, target);
            const QString fullName = entryName + QLatin1Char(':') + propName;
            const bool bDeclared = target->metaObject()->indexOfProperty(propName.toUtf8().constData()) >= 0;
            if (!value.isValid() || value.isNull())
            {
                report.invalidValue(fullName);
                // a declared property keeps its value rather than being reset to its type's default
                if (bDeclared)
                {
                    continue;
                }
            }

            report.propertyWritten(fullName, value, target->setProperty(propName.toUtf8().constData(), value));
        }
    }
    return false;
}
