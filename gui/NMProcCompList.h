#ifndef NMPROCCOMPLIST_H
#define NMPROCCOMPLIST_H

#include <QListWidget>

/*! \brief The component palette: a list of the names of the model component kinds, which the
 *  main window fills once the process plug-ins are loaded.
 */
class NMProcCompList : public QListWidget
{
    Q_OBJECT
public:
    explicit NMProcCompList(QWidget* parent = nullptr);

private:
    Q_DISABLE_COPY(NMProcCompList)
};

#endif
