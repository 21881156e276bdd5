#ifndef QTCHECKBOXFACTORY_H
#define QTCHECKBOXFACTORY_H

#include <memory>

#include "QtBoolPropertyManager.h"
#include "QtWiredEditorFactory.h"

template <class Editor>
class EditorFactoryPrivate;
class QtBoolEdit;

/*! \brief Check boxes for the properties of a boolean manager.
 */
class QtCheckBoxFactory : public QtWiredEditorFactory<QtBoolPropertyManager>
{
    Q_OBJECT
public:
    explicit QtCheckBoxFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtCheckBoxFactory() override;

protected:
    QWidget* createEditor(QtBoolPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void wire(QtBoolPropertyManager* manager, const QtManagerWiring& wiring) override;

private:
    std::unique_ptr<EditorFactoryPrivate<QtBoolEdit>> d_ptr;

    Q_DISABLE_COPY(QtCheckBoxFactory)
};

#endif // QTCHECKBOXFACTORY_H
