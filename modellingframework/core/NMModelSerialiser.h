#ifndef NMMODELSERIALISER_H
#define NMMODELSERIALISER_H

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include "NMLogger.h"
#include "NMModelObject.h"

class NMIterableComponent;
class NMModelComponent;
class NMModelController;

/*! \brief Writes model components, with their declared properties and processes, as the
 *  elements of an XML model file (ovm), and builds components registered with the model
 *  controller from such a file or document, renaming clashing names.
 *
 *  The serialiser keeps nothing between calls besides its controller and logger; both are
 *  set before use. Failures are logged, never thrown.
 */
class NMModelSerialiser : public QObject, public NMModelObject
{
    Q_OBJECT

public:
    explicit NMModelSerialiser(QObject* parent = nullptr);

    /*! Appends the element of \a comp (only \a comp itself; an aggregate lists its members by
     *  name) to the document element of \a doc. */
    void serialiseComponent(NMModelComponent* comp, QDomDocument& doc);
    /*! Writes \a comp as a new model file, or after the components of the model already in
     *  the file when \a appendmode is set; the file is replaced only when writing succeeds. */
    void serialiseComponent(NMModelComponent* comp, const QString& fileName, unsigned int indent, bool appendmode);
    /*! The value element of \a dataValue, or a null element for a type that has none. */
    QDomElement createValueElement(QDomDocument& doc, const QVariant& dataValue);

    /*! Whether a model's root element sets the root component's properties (at first it
     *  does). Without, the open model keeps its root's own, and every value of the file that
     *  differs from them is logged as not taken. */
    void setTakeRootProperties(bool take) { mTakeRootProperties = take; }

    /*! Reads a model file into the serialiser's controller; returns the map from the names in
     *  the file to the registered names, empty when the file cannot be read. */
    QMap<QString, QString> parseComponent(const QString& fileName, NMIterableComponent* importHost,
                                          NMModelController* controller);
    /*! Builds, registers and places the components of \a doc; a null \a importHost means the
     *  controller's root. */
    void parseModelDocument(QMap<QString, QString>& nameRegister, const QDomDocument& doc,
                            NMIterableComponent* importHost);
    /*! Rewrites the input specifications of the registered components to the new names. */
    void harmoniseInputComponentNames(QMap<QString, QString>& nameRegister, NMModelController* controller);
    /*! The value of one Property element; invalid when it has no readable value element. */
    QVariant extractPropertyValue(const QDomElement& propElem);
    /*! \a text as a value of the numeric property type \a typeName ("uchar", "int", "double",
     *  ...), widened as a model file's value element is read; invalid for a text that is no
     *  such number or a type name that is no number's. */
    static QVariant numberFromText(const QString& typeName, const QString& text);
    /*! The names of the properties \a obj declares, in declaration order, its object name left
     *  out. */
    static QStringList declaredPropertyNames(const QObject* obj);
    /*! \a inStr without the carriage returns that stand directly before line feeds. */
    static QString removeSurplusCR(const QString& inStr);

private:
    /*! One Property element per declared property of \a obj, in meta-object order. */
    void appendProperties(QDomDocument& doc, QDomElement& parent, const QObject* obj);
    /*! Applies the Property children of \a elem to \a obj; a throwing setter is logged with
     *  \a compName and skipped. With \a keepObjectName the object keeps its name. */
    void applyProperties(QObject* obj, const QDomElement& elem, const QString& compName, bool keepObjectName);
    /*! Logs each Property child of \a elem (but the object name) whose value differs from the
     *  one \a obj keeps. */
    void logUntakenProperties(const QObject* obj, const QDomElement& elem);
    /*! The new form of one input specification, empty when it does not resolve. */
    QString harmonisedInput(const QString& spec, const QString& compName, const QMap<QString, QString>& nameRegister);
    void log(NMLogger::LogEventType type, const QString& msg) const;

    QString ctx;
    bool mTakeRootProperties = true;
};

#endif
