#ifndef QTENUMEDITORFACTORY_H
#define QTENUMEDITORFACTORY_H

#include <memory>

#include "QtEnumPropertyManager.h"
#include "QtWiredEditorFactory.h"

template <class Editor>
class EditorFactoryPrivate;
class QComboBox;

/*! \brief Drop-down lists for the properties of an enumeration manager, with the names and
 *  icons of the property; icons are read when a list is made and when the names change.
 */
class QtEnumEditorFactory : public QtWiredEditorFactory<QtEnumPropertyManager>
{
    Q_OBJECT
public:
    explicit QtEnumEditorFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtEnumEditorFactory() override;

protected:
    QWidget* createEditor(QtEnumPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void wire(QtEnumPropertyManager* manager, const QtManagerWiring& wiring) override;

private:
    std::unique_ptr<EditorFactoryPrivate<QComboBox>> d_ptr;

    Q_DISABLE_COPY(QtEnumEditorFactory)
};

#endif // QTENUMEDITORFACTORY_H
