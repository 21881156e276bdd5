#ifndef QTDOUBLESPINBOXFACTORY_H
#define QTDOUBLESPINBOXFACTORY_H

#include <memory>

#include "QtDoublePropertyManager.h"
#include "QtWiredEditorFactory.h"

template <class Editor>
class EditorFactoryPrivate;
class QDoubleSpinBox;

/*! \brief Double spin boxes for the properties of a double manager, with the property's
 *  decimals; a change of the range or of the decimals re-reads the manager's value.
 */
class QtDoubleSpinBoxFactory : public QtWiredEditorFactory<QtDoublePropertyManager>
{
    Q_OBJECT
public:
    explicit QtDoubleSpinBoxFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtDoubleSpinBoxFactory() override;

protected:
    QWidget* createEditor(QtDoublePropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void wire(QtDoublePropertyManager* manager, const QtManagerWiring& wiring) override;

private:
    std::unique_ptr<EditorFactoryPrivate<QDoubleSpinBox>> d_ptr;

    Q_DISABLE_COPY(QtDoubleSpinBoxFactory)
};

#endif // QTDOUBLESPINBOXFACTORY_H
