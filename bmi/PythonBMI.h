#ifndef PYTHONBMI_H
#define PYTHONBMI_H

#include <string>
#include <vector>

#include "bmiInterface.h"

class NMBMIWrapper;

namespace orvane_python
{
/*! Releases the Python modules and model objects that every bridge keeps, with the interpreter
 *  lock taken; does nothing without a running interpreter. The desktop's main window calls it
 *  when it closes, and the first registration hooks it into Python's exit handling, so it runs
 *  when the program finalises the interpreter and never after. A bridge whose model was
 *  released reports a failed lookup (std::out_of_range) until it is initialised again. */
void releaseRegistry();

/*! Makes the Python code that the interpreter's main thread runs raise KeyboardInterrupt as
 *  soon as it runs Python code again; may be called from any thread, without the interpreter
 *  lock, and returns at once. Does nothing without a running interpreter. */
void interruptMainThread();
} // namespace orvane_python

namespace bmi
{
/*! \brief A BMI model written in Python: every operation is forwarded to an instance of a Python
 *  class whose methods carry the BMI names ("initialize", "update", "get_value_ptr", ...).
 *
 *  Module and instance outlive the bridge object: they are kept, keyed by the owner (the model
 *  controller) and the wrapper name (the component's name), so that the next bridge for the
 *  same component reloads the module and initialises a fresh instance. Every operation takes
 *  Python's interpreter lock itself; the interpreter must be running (the bridge never starts or
 *  stops it). Messages go to the receiver given with setWrapLog, at the BMI log levels 0 all,
 *  1 debug, 2 information, 3 warning, 4 error and 5 fatal; without one, to the standard error
 *  stream.
 */
class PythonBMI : public Bmi
{
public:
    using WrapLogFunc = void (NMBMIWrapper::*)(int, const char*);

    /*! \a pythonpath: the folders put before Python's own module search folders (in this order)
     *  before the module \a pymodulename is imported; \a owner tells apart components of the same
     *  name in different models. No Python call. */
    PythonBMI(std::string pymodulename, std::vector<std::string> pythonpath, std::string bmiclass,
              std::string wrappername, const void* owner = nullptr);
    ~PythonBMI() override = default;

    void setWrapLog(NMBMIWrapper* wrap, WrapLogFunc func);
    void bmilog(int ilevel, const char* msg);
    /*! Whether the last Initialize created and initialised a model instance; a bridge that did
     *  not must not be driven, as nothing would tell its old instance's state from a new one. */
    bool isInitialised() const { return mbInitialised; }

    // model control
    void Initialize(std::string config_file) override;
    void Update() override;
    void UpdateUntil(double time) override;
    void Finalize() override;

    // model information
    std::string GetComponentName() override;
    int GetInputItemCount() override;
    int GetOutputItemCount() override;
    std::vector<std::string> GetInputVarNames() override;
    std::vector<std::string> GetOutputVarNames() override;

    // variable information
    int GetVarGrid(std::string name) override;
    std::string GetVarType(std::string name) override;
    std::string GetVarUnits(std::string name) override;
    int GetVarItemsize(std::string name) override;
    int GetVarNbytes(std::string name) override;
    std::string GetVarLocation(std::string name) override;

    // time
    double GetCurrentTime() override;
    double GetStartTime() override;
    double GetEndTime() override;
    std::string GetTimeUnits() override;
    double GetTimeStep() override;

    // values
    void GetValue(std::string name, void* dest) override;
    /*! The memory of the model's array for \a name; null, with an error, unless the model hands
     *  out a C-contiguous NumPy array that it keeps, of the item size, element kind and number of
     *  items that it reports for the variable. */
    void* GetValuePtr(std::string name) override;
    void GetValueAtIndices(std::string name, void* dest, int* inds, int count) override;
    /*! "<var> type" (a text), "<var> itemsize", "<var> gridsize", "<var> gridrank" (one unsigned
     *  64-bit number) and "<var> gridshape" (a one-element array of it) reach "set_value" with the
     *  full name; a plain "<var>" copies grid size x item size bytes of \a src, as the model reports
     *  them, into a new NumPy array. */
    void SetValue(std::string name, void* src) override;
    void SetValueAtIndices(std::string name, int* inds, int count, void* src) override;

    // grids
    int GetGridRank(const int grid) override;
    int GetGridSize(const int grid) override;
    std::string GetGridType(const int grid) override;
    void GetGridShape(const int grid, int* shape) override;
    void GetGridSpacing(const int grid, double* spacing) override;
    void GetGridOrigin(const int grid, double* origin) override;
    void GetGridX(const int grid, double* x) override;
    void GetGridY(const int grid, double* y) override;
    void GetGridZ(const int grid, double* z) override;
    int GetGridNodeCount(const int grid) override;
    int GetGridEdgeCount(const int grid) override;
    int GetGridFaceCount(const int grid) override;
    void GetGridEdgeNodes(const int grid, int* edge_nodes) override;
    void GetGridFaceEdges(const int grid, int* face_edges) override;
    void GetGridFaceNodes(const int grid, int* face_nodes) override;
    void GetGridNodesPerFace(const int grid, int* nodes_per_face) override;

private:
    void log(int level, const std::string& msg);
    void addSearchPath();
    /*! Imports the module (or reloads the registered one of the same name) and registers a new,
     *  initialised instance. */
    void initialiseModel(const std::string& config_file);

    std::string mPyModuleName;
    std::vector<std::string> mPythonPath;
    std::string mBMIClass;
    std::string mBMIWrapperName;
    NMBMIWrapper* mBMIWrap = nullptr;
    WrapLogFunc mWrapLogFunc = nullptr;
    const void* mOwner = nullptr;
    bool mbInitialised = false;
};
} // namespace bmi

#endif
