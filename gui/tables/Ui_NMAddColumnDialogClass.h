/*
 * Builds the widgets of a small modal dialog in code: setupUi creates them on the dialog passed
 * in, and retranslateUi gives them their visible texts. setupUi calls retranslateUi itself, once
 * every widget and combo box entry exists, and then wires the two buttons to the dialog's accept
 * and reject. The members only point at the widgets and free nothing; Qt's parent chain under the
 * dialog does that.
 */
#ifndef UI_NMADDCOLUMNDIALOGCLASS_H
#define UI_NMADDCOLUMNDIALOGCLASS_H

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

/*! \brief The form of the add-column dialog: a name field, a data type choice and the buttons
 *  "Cancel" and "Add Column", built on the dialog it is given; the widgets are the dialog's
 *  children.
 */
class Ui_NMAddColumnDialogClass
{
public:
    /* Null until setupUi has run, and dangling once the dialog is destroyed. */
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEditColName = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbxDataType = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnAddCol = nullptr;

    /* Meant to run once per dialog, before any member is used. Object names are set along the way
       because connectSlotsByName at the end looks children up by them. */
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
        {
            dialog->setObjectName(QStringLiteral("NMAddColumnDialogClass"));
        }
        /* Set before setModal(true), which falls back to application-modal only when no modality
           has been chosen; this way the dialog blocks just its parent window. */
        dialog->setWindowModality(Qt::WindowModal);
        dialog->resize(261, 121);
        dialog->setModal(true);

        verticalLayoutWidget = new QWidget(dialog);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        /* A fixed rectangle, not managed by a layout of the dialog, so the contents do not grow
           with it. In the 261 x 121 dialog it leaves 261 - 9 - 241 = 11 pixels on the right and
           121 - 9 - 101 = 11 below. */
        verticalLayoutWidget->setGeometry(QRect(9, 9, 241, 101));
        verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(11, 11, 11, 11);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        formLayout = new QFormLayout();
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setSpacing(6);
        /* Under this policy only fields with an expanding size policy fill the row, which is why
           the combo box gets one below. */
        formLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        label = new QLabel(verticalLayoutWidget);
        label->setObjectName(QStringLiteral("label"));
        formLayout->setWidget(0, QFormLayout::LabelRole, label);
        lineEditColName = new QLineEdit(verticalLayoutWidget);
        lineEditColName->setObjectName(QStringLiteral("lineEditColName"));
        formLayout->setWidget(0, QFormLayout::FieldRole, lineEditColName);
        label_2 = new QLabel(verticalLayoutWidget);
        label_2->setObjectName(QStringLiteral("label_2"));
        formLayout->setWidget(1, QFormLayout::LabelRole, label_2);

        cbxDataType = new QComboBox(verticalLayoutWidget);
        /* The entries start without text; retranslateUi fills indexes 0 to 2, so this count and
           the indexes there must change together. */
        for (int i = 0; i < 3; ++i)
        {
            cbxDataType->addItem(QString());
        }
        cbxDataType->setObjectName(QStringLiteral("cbxDataType"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(cbxDataType->sizePolicy().hasHeightForWidth());
        cbxDataType->setSizePolicy(policy);
        formLayout->setWidget(1, QFormLayout::FieldRole, cbxDataType);
        verticalLayout->addLayout(formLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(6);
        btnCancel = new QPushButton(verticalLayoutWidget);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        horizontalLayout->addWidget(btnCancel);
        btnAddCol = new QPushButton(verticalLayoutWidget);
        btnAddCol->setObjectName(QStringLiteral("btnAddCol"));
        horizontalLayout->addWidget(btnAddCol);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);

        /* accept() ends the dialog with 1 and reject() with 0, the result on which askNewColumn
           stops asking. */
        QObject::connect(btnAddCol, SIGNAL(clicked()), dialog, SLOT(accept()));
        QObject::connect(btnCancel, SIGNAL(clicked()), dialog, SLOT(reject()));
        QMetaObject::connectSlotsByName(dialog);
    }

    /* Needs the widgets of setupUi, and can run again after a language change. The first argument
       of translate() is the context under which translations are looked up, so altering it loses
       them. */
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("NMAddColumnDialogClass", "Add Column"));
        label->setText(QCoreApplication::translate("NMAddColumnDialogClass", "Name:"));
        label_2->setText(QCoreApplication::translate("NMAddColumnDialogClass", "Data Type:"));
        cbxDataType->setItemText(0, QCoreApplication::translate("NMAddColumnDialogClass", "Integer"));
        cbxDataType->setItemText(1, QCoreApplication::translate("NMAddColumnDialogClass", "Real"));
        cbxDataType->setItemText(2, QCoreApplication::translate("NMAddColumnDialogClass", "String"));
        btnCancel->setText(QCoreApplication::translate("NMAddColumnDialogClass", "Cancel"));
        btnAddCol->setText(QCoreApplication::translate("NMAddColumnDialogClass", "Add Column"));
    }
};

#endif
