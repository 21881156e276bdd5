#ifndef NMMODELCOMPONENTFACTORY_H
#define NMMODELCOMPONENTFACTORY_H

#include <QObject>
#include <QString>
#include <QStringList>

class NMModelComponent;

/*! \brief Creates model components (aggregates and data components) by class name or
 *  alias. */
class NMModelComponentFactory : public QObject
{
    Q_OBJECT

public:
    /*! The program's factory, created on first call. */
    static NMModelComponentFactory& instance();

    /*! The class created for \a alias (letter case counts), or the empty text. */
    QString compNameFromAlias(const QString& alias) const;
    /*! A new component, child of this factory until the caller gives it another parent,
     *  or nullptr for a name the factory does not know. */
    NMModelComponent* createModelComponent(const QString& compName);

private:
    explicit NMModelComponentFactory(QObject* parent = nullptr);

    QStringList mCompRegister;

    Q_DISABLE_COPY(NMModelComponentFactory)
};

#endif
