#include "NMAddColumnDialog.h"

#include <QVariant>

NMAddColumnDialog::NMAddColumnDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
}

QString NMAddColumnDialog::getColumnName() const
{
    return ui.lineEditColName->text();
}

int NMAddColumnDialog::getDataType() const
{
    // the codes go by position, so that a translated item text changes nothing
    switch (ui.cbxDataType->currentIndex())
    {
    case 0:
        return QVariant::Int;
    case 1:
        return QVariant::Double;
    case 2:
        return QVariant::String;
    default:
        return -1;
    }
}
