#ifndef QTVARIANTEDITORFACTORY_H
#define QTVARIANTEDITORFACTORY_H

#include <memory>

#include "QtAbstractEditorFactory.h"
#include "QtVariantPropertyManager.h"

class QtVariantEditorFactoryPrivate;

/*! \brief The editors of a variant manager's properties, made by one typed factory per value
 *  type from the properties they stand for.
 *
 *  Serving a variant manager means serving its typed managers, the sub-managers of its
 *  compound managers included, so that the sub-properties of a point, a size policy or a set of
 *  flags get the editors of their own types while the compound property has none. Before each
 *  editor the wrapped property takes the variant property's name and tool tip, which the
 *  receivers of an auxiliary-editor request read.
 */
class QtVariantEditorFactory : public QtAbstractEditorFactory<QtVariantPropertyManager>
{
    Q_OBJECT
public:
    explicit QtVariantEditorFactory(QObject* parent = nullptr);
    ~QtVariantEditorFactory() override;

protected:
    void connectPropertyManager(QtVariantPropertyManager* manager) override;
    //! Null for a type without typed factory, and for a mirror sub-property that is not yet
    //! linked to the sub-property it stands for.
    QWidget* createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void disconnectPropertyManager(QtVariantPropertyManager* manager) override;

private:
    std::unique_ptr<QtVariantEditorFactoryPrivate> d_ptr;

    Q_DISABLE_COPY(QtVariantEditorFactory)
};

#endif // QTVARIANTEDITORFACTORY_H
