#ifndef QTDATEEDITFACTORY_H
#define QTDATEEDITFACTORY_H

#include <memory>

#include "QtDatePropertyManager.h"
#include "QtWiredEditorFactory.h"

template <class Editor>
class EditorFactoryPrivate;
class QDateEdit;

/*! \brief Date editors with a calendar pop-up for the properties of a date manager.
 */
class QtDateEditFactory : public QtWiredEditorFactory<QtDatePropertyManager>
{
    Q_OBJECT
public:
    explicit QtDateEditFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtDateEditFactory() override;

protected:
    QWidget* createEditor(QtDatePropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void wire(QtDatePropertyManager* manager, const QtManagerWiring& wiring) override;

private:
    std::unique_ptr<EditorFactoryPrivate<QDateEdit>> d_ptr;

    Q_DISABLE_COPY(QtDateEditFactory)
};

#endif // QTDATEEDITFACTORY_H
