#ifndef NMCOMPONENTEDITOR_H
#define NMCOMPONENTEDITOR_H

#include <QStringList>
#include <QWidget>

class QtProperty;

/*! \brief The property sheet of the selected model component, in tree or group-box form; it
 *  shows nothing until a component is chosen on the canvas.
 */
class NMComponentEditor : public QWidget
{
    Q_OBJECT
public:
    enum NMCompEditorMode
    {
        NM_COMPEDITOR_GRPBOX = 0,
        NM_COMPEDITOR_TREE = 1
    };
    Q_ENUM(NMCompEditorMode)

    explicit NMComponentEditor(QWidget* parent = nullptr, NMCompEditorMode mode = NM_COMPEDITOR_TREE);

public slots:
    /*! Refreshes the preview of parameter expressions after the model configuration changed. */
    void signalModelConfigChanged();
    /*! Opens the parameter editor for \a prop of the shown component. */
    void callFeeder(QtProperty* prop, const QStringList& value);

private:
    NMCompEditorMode mEditorMode;

    Q_DISABLE_COPY(NMComponentEditor)
};

#endif
