#ifndef NMBMIWRAPPER_H
#define NMBMIWRAPPER_H

#include <memory>

#include <QString>
#include <QStringList>

#include "NMLogger.h"
#include "NMProcess.h"

namespace bmi
{
class PythonBMI;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMBMIWrapper_Internal;

/*! \brief The process "BMIModel": runs a model written in Python against the Basic Model
 *  Interface as one step of a model, through the BMI model filter made for the input pixel type,
 *  the output pixel type and the dimension count (NumDimensions).
 *
 *  The property YamlConfigFileName names a YAML file whose mapping "OrvaneBMIConfig" says which
 *  model to run: type ("bmi-python"), class_name, library_name (the module's file; its base name
 *  is imported), path (the folders, separated by ":", that Python searches for the module; no
 *  other folder is added), and the flags issink, streamable and threadable. Every step reads the
 *  file again and initialises a fresh instance of the model (the module reloaded from its
 *  source); a step whose model cannot be read or initialised fails with "BMI library
 *  initialisation failed!". The inputs reach the model under their components' UserIDs (or
 *  "L<i>" for the i-th input without one), and the outputs are the model's output variables, in
 *  its order and by their names. The model's code runs with the rights of the user who runs the
 *  model.
 */
class NMBMIWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QString YamlConfigFileName READ getYamlConfigFileName WRITE setYamlConfigFileName NOTIFY nmChanged)

public:
    enum NMBMIComponetType
    {
        NM_BMI_COMPONENT_TYPE_NATIVE = 0,
        NM_BMI_COMPONENT_TYPE_PYTHON = 1
    };

    explicit NMBMIWrapper(QObject* parent = nullptr);
    ~NMBMIWrapper() override;

    QString getYamlConfigFileName() const { return mYamlConfigFileName; }
    void setYamlConfigFileName(const QString& name);

    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! The output of the model's output variable \a name; "AuxTab" gives the (empty) auxiliary
     *  table. Empty before the filter exists. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;
    void instantiateObject() override;

    /*! The model's messages, at the BMI log levels 0 to 5, into the model's log. */
    void bmilog(int level, const char* msg);

public slots:
    /*! Also interrupts the Python model while it runs. */
    void abortExecution() override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    /*! Reads the configuration; false when it could not be read to its end, with an error. */
    bool parseYamlConfig();
    /*! Reads the configuration and makes a bridge whose model was initialised, or none. */
    void initialiseBMILibrary();

    QString mYamlConfigFileName;
    QString mParsedYamlConfigFileName;
    NMBMIComponetType mBMIComponentType = NM_BMI_COMPONENT_TYPE_NATIVE;
    QString mComponentName;
    QString mComponentPath;
    QStringList mComponentPathList;
    QString mBMIClassName;
    bool mbIsStreamable = true;
    bool mbIsThreadable = false;
    std::shared_ptr<bmi::PythonBMI> mPtrBMILib;

private:
    template <class, class, unsigned int>
    friend class NMBMIWrapper_Internal;

    /*! The step's part that does not depend on the pixel types: the configuration's name, the
     *  input names and the initialised model, recorded in the provenance. */
    void linkModel(unsigned int step);
    void logMsg(NMLogger::LogEventType type, const QString& msg);

    std::vector<std::string> mInputNames;

    Q_DISABLE_COPY(NMBMIWrapper)
};

#endif
