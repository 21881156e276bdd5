#ifndef DUZIZIZFILTERWRAPPER_H
#define DUZIZIZFILTERWRAPPER_H

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class DUZizizFilterWrapper_Internal;

/*! \brief The sink "SpatialOptimisation": runs one scenario of the spatial optimisation engine
 *  on the attribute table of its input image and hands the image on with that table, into
 *  which the engine has written its allocation.
 *
 *  Per step it takes the settings file (OvsFileName, whose text is expanded once), the
 *  solver's time-out in seconds (TimeOut: below 0 stop at the first feasible solution, 0 no
 *  limit) and the scenario name (ScenarioName); GenerateReports adds the comma-separated result
 *  tables. The report, LP file and settings copy go to the model's workspace. The table must be
 *  an SQLite table (an image reader with RATType ATTABLE_TYPE_SQLITE): the engine maps no
 *  solution into a table in memory. A pixel type or dimension count without a filter fails the
 *  step.
 */
class DUZizizFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList OvsFileName READ getOvsFileName WRITE setOvsFileName)
    Q_PROPERTY(QStringList TimeOut READ getTimeOut WRITE setTimeOut)
    Q_PROPERTY(QStringList ScenarioName READ getScenarioName WRITE setScenarioName)
    Q_PROPERTY(bool GenerateReports READ getGenerateReports WRITE setGenerateReports)

public:
    /*! What one step hands to the filter: the values that are set, in the order they are
     *  taken; \a refusal, when not empty, is the error of the value that ended the taking. */
    struct StepSettings
    {
        std::optional<std::string> workspace;
        std::optional<std::string> compName;
        std::optional<std::string> ovsSettings;
        std::optional<int> timeOut;
        std::optional<std::string> scenarioName;
        bool generateReports = false;
        std::vector<std::string> imageNames;
        QString refusal;
        QString logRefusal;
    };

    explicit DUZizizFilterWrapper(QObject* parent = nullptr);
    ~DUZizizFilterWrapper() override;

    QStringList getOvsFileName() const { return mOvsFileName; }
    void setOvsFileName(QStringList fileNames);
    QStringList getTimeOut() const { return mTimeOut; }
    void setTimeOut(QStringList timeOut);
    QStringList getScenarioName() const { return mScenarioName; }
    void setScenarioName(QStringList names);
    bool getGenerateReports() const { return mGenerateReports; }
    void setGenerateReports(bool generate);

    /*! Connects input \a idx's image; an image of another type leaves the input empty. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    /*! The input image the filter passes through, with the filter's table; null before the
     *  filter is made. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when no
     *  filter exists for the pixel type and the dimension count. */
    void instantiateObject() override;
    /*! Binds the table of \a tab as the scenario's feature table. */
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> tab) override;
    /*! A wrapper holding only the filter's table (none while no table is bound); null before
     *  the filter is made. */
    QSharedPointer<NMItkDataObjectWrapper> getRAT(unsigned int idx);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mOvsFileName;
    QStringList mTimeOut;
    QStringList mScenarioName;
    bool mGenerateReports = false;

private:
    template <class, unsigned int>
    friend class DUZizizFilterWrapper_Internal;

    /*! The settings of \a step, each recorded in the step's provenance as it is taken; the
     *  taking ends at a refused value. */
    StepSettings stepSettings(unsigned int step);
    /*! The names of the step's inputs: the UserID of each input's component, else "L<place>". */
    std::vector<std::string> imageNames(unsigned int step) const;

    Q_DISABLE_COPY(DUZizizFilterWrapper)
};

#endif
