#ifndef VTKQTEDITABLETABLEMODELADAPTER_H
#define VTKQTEDITABLETABLEMODELADAPTER_H

#include "vtkQtTableModelAdapter.h"

/*! \brief An editable Qt model over a vtkTable: values are edited in place, columns are named
 *  through the header, appended (the QVariant type code of the new column travels in the count
 *  argument: 2 integer, 6 real, 10 text) and removed one at a time.
 */
class vtkQtEditableTableModelAdapter : public vtkQtTableModelAdapter
{
    Q_OBJECT

public:
    explicit vtkQtEditableTableModelAdapter(QObject* parent = nullptr);
    vtkQtEditableTableModelAdapter(vtkTable* table, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    vtkTable* currentTable() const;
};

#endif
