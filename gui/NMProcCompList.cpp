/*
 * Sets up a list that lets one entry be selected.
 */
#include "NMProcCompList.h"

NMProcCompList::NMProcCompList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}
