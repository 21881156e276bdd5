#ifndef NMYAMLMODELCONFIG_H
#define NMYAMLMODELCONFIG_H

#include <QString>
#include <QVariant>

#include <yaml-cpp/yaml.h>

class NMModelController;
class QObject;

// The ModelConfig section of a YAML file: model settings and property values applied to the
// components of a controller. The command-line engine and the model builder canvas apply it
// alike and report it each in its own way.

/*! \brief What applying a model configuration tells its caller, one call per event. Names are
 *  given as "<component>:<property>", also for a property written on the component's process.
 */
class NMYamlConfigReport
{
public:
    virtual ~NMYamlConfigReport() = default;

    virtual void settingApplied(const QString& key, const QString& text) = 0;
    /*! The configuration stops at \a name. */
    virtual void componentNotFound(const QString& name) = 0;
    /*! \a fullName's value cannot be converted for its property; a declared property keeps its
     *  value, an undeclared one is handed to the property system (which refuses it). For a
     *  name that is no property of the component nor of its process, \a properties holds the
     *  properties of both, otherwise it is empty. */
    virtual void invalidValue(const QString& fullName, const QStringList& properties) = 0;
    /*! \a fullName takes a list, and the file gives the single value \a text; the property
     *  keeps its value. */
    virtual void listExpected(const QString& fullName, const QString& text) = 0;
    virtual void propertyWritten(const QString& fullName, const QVariant& value, bool bWritten) = 0;
};

/*! The text of a scalar node, never a null QString: an empty scalar is a valid, empty value. */
QString yamlText(const YAML::Node& node);

/*! True when \a node is a sequence; an invalid node raises the YAML library's error. */
bool isYamlSequence(const YAML::Node& node);

/*! One value converted by the type of \a obj's property named by the entry (numbers, flags and
 *  pixel types as a model file writes them), or, without \a obj, as a setting text (a sequence
 *  joined by single blanks); invalid for a value its type cannot take, such as a single value
 *  for a list. YAML errors propagate. */
QVariant parseYamlSetting(const YAML::const_iterator& nit, const QObject* obj);

/*! Applies the entries of \a modelConfig in file order: "Settings" to the controller's model
 *  settings, every other entry to the properties of the component of that name or of its
 *  process. Returns true when it stopped at a component that \a controller does not hold.
 *  YAML errors propagate; what was applied before them stays. */
bool applyYamlModelConfig(const YAML::Node& modelConfig, NMModelController* controller, NMYamlConfigReport& report);

#endif
