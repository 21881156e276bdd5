#include "nmJSKernel.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <type_traits>

#include <QJSValueIterator>
#include <QRegularExpression>
#include <QThread>

#include "itkMacro.h"
#include "nmFilterMessages.h"
#include "nmKernelScript.h"

namespace otb
{

namespace nmjskernel
{

namespace
{

/** "Name: ...", "Message: ...", "Line number: ..." and "Stack: ..." of a script error. */
std::string ErrorLines(const QJSValue& value)
{
    return "Name: " + value.property(QStringLiteral("name")).toString().toStdString() +
           "\nMessage: " + value.property(QStringLiteral("message")).toString().toStdString() +
           "\nLine number: " + std::to_string(value.property(QStringLiteral("lineNumber")).toInt()) +
           "\nStack: " + value.property(QStringLiteral("stack")).toString().toStdString();
}

/** \a text without enclosing double quotes. */
QString Unquoted(const std::string& text)
{
    QString s = QString::fromStdString(text);
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
    {
        s = s.mid(1, s.size() - 2);
    }
    return s;
}

bool IsValue(const QJSValue& v)
{
    return !v.isUndefined() && !v.isNull() && !v.isError();
}

/** The pixels a runner call takes at most, and the doubles their values may take. */
constexpr std::size_t kRunnerPixels = 256;
constexpr std::size_t kRunnerValues = std::size_t(1) << 18;

/** Evaluated in a new engine before any script of the user's: it takes the engine's own
 *  Float64Array, Function, bind, charCodeAt and type names, and returns the maker of a thread's
 *  pixel runner. A runner evaluates the pixels from..n-1 of a group whose values are in the
 *  Float64Array over buffer (after the head, per pixel every image's window or value): for each
 *  it sets the image globals and the info object in the order in which a pixel's evaluation sets
 *  them, calls the kernel function as the engine's own call does (the global object as this,
 *  the info object and the store object if there is one as arguments, the thrown value as
 *  result) and keeps the result as a number behind the values. A result that is no object is
 *  converted there, as the engine converts it; at the first object it stops and returns it, and
 *  the caller converts it with the runner's number function (whose throw fails the step) and
 *  calls again from the next pixel. The head holds the pixel the
 *  runner stopped at and whether the runner returned: a value thrown while it sets a global (an
 *  accessor the script defined there) leaves the runner with that flag unset, so that it is
 *  never taken for a result or a position.
 *
 *  The runner's code is written for its images, window and dimensions, so that one engine call
 *  takes many pixels and each pixel costs the engine little: what the runner uses lives in its
 *  registers; the coordinates are counted from the group's first index along the region, not
 *  read; a value global is written as a member whose name is a literal, which the engine finds
 *  once and then by its place, not by comparing names; a window takes from the previous pixel
 *  of its row the values that the row's next pixel sees again (the boundary repeats the nearest
 *  pixel, so a position's value depends on its place in the image alone) and reads only the
 *  others; and the type names that results are tested against are the engine's own, compared
 *  as one value, not letter by letter. */
constexpr const char* kPixelRunnerMaker = R"((function () {
    var F64 = Float64Array, Fn = Function, Arr = Array, arrayFrom = Array.from, apply = Reflect.apply,
        bind = Function.prototype.bind, charCodeAt = String.prototype.charCodeAt, hex = '0123456789abcdef',
        NUMBER = typeof F64.BYTES_PER_ELEMENT, OBJECT = typeof F64.prototype, FUNCTION = typeof F64,
        SYMBOL = typeof Symbol.iterator, ownDescriptor = Object.getOwnPropertyDescriptor,
        prototypeOf = Object.getPrototypeOf, isExtensible = Object.isExtensible,
        hasOwn = Object.prototype.hasOwnProperty;
    // whether a strict assignment to o[k] succeeds, without making it
    function settable(o, k) {
        for (var p = o; p !== null; p = prototypeOf(p)) {
            var d = ownDescriptor(p, k);
            if (d !== undefined) {
                if (!apply(hasOwn, d, ['value'])) return d.set !== undefined;
                return d.writable && (p === o || isExtensible(o));
            }
        }
        return isExtensible(o);
    }
    function literal(name) {
        var s = '"';
        for (var i = 0; i < name.length; ++i) {
            var c = apply(charCodeAt, name, [i]);
            s += '\\u' + hex[c >> 12 & 15] + hex[c >> 8 & 15] + hex[c >> 4 & 15] + hex[c & 15];
        }
        return s + '"';
    }
    var maker = function (info, windows, names, global, buffer, layout, dims, positions, stride, capacity, kernel,
                     store, geometry, sources) {
        var head = layout[0], first = layout[1], start = layout[2], end = layout[3];
        var images = windows.length > 0 ? windows.length : names.length;
        // the first coordinate comes from a table over the columns of the regions so far (made
        // as new elements, which no setter of the array's prototype sees), the others are
        // computed once a row or a slice
        // strict: a global or an info property that the kernel made read-only fails the step
        // when the runner sets it, instead of keeping its value unseen
        var code = '"use strict"; var v = new F64(buffer), call = apply(bind, kernel, [global]), X = 0, Y = 0, Z = 0,' +
                   '    T = [], t0 = 0, t1 = 0;' +
                   'function column(u, c) { return (c + t0) * e0 + o0; }';
        var locals = 'var V = v, I = info, C = call, G = global, S = store';
        var coordinates = 'I.x_coord = T[x - t0];';
        for (var d = 0; d < dims; ++d) {
            code += 'var e' + d + ' = geometry[' + d + '], o' + d + ' = geometry[' + (dims + d) + '];';
            if (d > 0) coordinates += 'I.' + 'xyz'[d] + '_coord = ' + 'xyz'[d] + 'c;';
        }
        // windows of up to 256 values are written out value by value, larger ones in a loop
        var slides = windows.length > 0 && sources.length === positions && stride <= 256;
        var set = '';
        if (windows.length > 0) {
            var moved = '', read = '', fill = '';
            for (var i = 0; i < images; ++i) {
                code += 'var W' + i + ' = windows[' + i + '];';
                locals += ', A' + i + ' = W' + i;
                // mended: window arrays made once, only their elements set per pixel — the global is bound to its window again first, or a kernel that replaced it would see its stale value at every later pixel
                fill += 'if (G[' + literal(names[i]) + '] !== A' + i + ') G[' + literal(names[i]) + '] = A' + i + ';';
                if (!slides) {
                    fill += 'for (var k = 0, q = p + ' + i * positions + '; k < ' + positions + '; ++k) A' + i +
                            '[k] = V[q + k];';
                    continue;
                }
                for (var k = 0; k < positions; ++k) {
                    var local = 'L' + i + '_' + k, value = 'V[p + ' + (i * positions + k) + ']';
                    locals += ', ' + local;
                    moved += local + ' = ' + (sources[k] >= 0 ? 'L' + i + '_' + sources[k] : value) + ';';
                    read += local + ' = ' + value + ';';
                    fill += 'A' + i + '[' + k + '] = ' + local + ';';
                }
            }
            set = (slides ? 'if (s) {' + moved + '} else {' + read + '}' : '') + fill + coordinates;
        } else {
            set = coordinates;
            for (var i = 0; i < images; ++i) {
                set += 'G[' + literal(names[i]) + '] = V[p + ' + i + '];';
            }
        }
        var yc = 'yc = y * e1 + o1;', zc = 'zc = z * e2 + o2;';
        var advance = dims === 1 ? 'if (++x === xe) x = xs;'
                    : dims === 2 ? 'if (++x === xe) { x = xs; ++y; ' + yc + '}'
                                 : 'if (++x === xe) { x = xs; if (++y === ye) { y = ys; ++z; ' + zc + '} ' + yc + '}';
        if (slides) advance += 's = x !== xs;';
        code += 'var run = function (from, n) {' + locals + ';' +
                '  V[1] = 0;' +
                '  var x = X, y = Y, z = Z, s = false;' +
                // indexes as integers, which the engine counts and indexes with as such
                '  if (from === 0) { x = V[' + first + '] | 0; y = V[' + (first + 1) + '] | 0; z = V[' + (first + 2) + '] | 0; }' +
                '  var xs = V[' + start + '] | 0, ys = V[' + (start + 1) + '] | 0, xe = V[' + end + '] | 0,' +
                '      ye = V[' + (end + 1) + '] | 0;' +
                '  if (xs < t0 || xe > t1) {' +
                '    if (t1 > t0) { xs = xs < t0 ? xs : t0; xe = xe > t1 ? xe : t1; }' +
                '    t0 = xs; t1 = xe; T = apply(arrayFrom, Arr, [{length: xe - xs}, column]);' +
                '    xs = V[' + start + '] | 0; xe = V[' + end + '] | 0;' +
                '  }' +
                '  var yc, zc;' + (dims > 1 ? yc : '') + (dims > 2 ? zc : '') +
                '  for (var j = from; j < n; ++j) {' +
                '    var p = ' + head + ' + j * ' + stride + ';' + set +
                '    var r;' +
                '    try { r = C(I' + (store === undefined ? '' : ', S') + '); } catch (e) { r = e; }' + advance +
                '    if (typeof r !== NUMBER) {' +
                '      var t = typeof r;' +
                '      if (r !== null && (t === OBJECT || t === FUNCTION || t === SYMBOL)) {' +
                '        X = x; Y = y; Z = z; V[0] = j; V[1] = 1; return r;' +
                '      }' +
                '      r = +r;' +
                '    }' +
                '    V[' + (head + capacity * stride) + ' + j] = r;' +
                '  }' +
                '  X = x; Y = y; Z = z; V[0] = n; V[1] = 1;' +
                '};' +
                'return run;';
        var run = new Fn('F64', 'Arr', 'arrayFrom', 'apply', 'bind', 'NUMBER', 'OBJECT', 'FUNCTION', 'SYMBOL', 'info',
                      'windows', 'global', 'buffer', 'kernel', 'store', 'geometry', code)(
            F64, Arr, arrayFrom, apply, bind, NUMBER, OBJECT, FUNCTION, SYMBOL, info, windows, global, buffer, kernel,
            store, geometry);
        var v = new F64(buffer);
        // an object's number, which its valueOf, toString or a proxy's trap may throw
        run.number = function (r) { v[1] = 0; var x = +r; v[1] = 1; return x; };
        // what the runner cannot set for a pixel, in the order in which it sets them, or ''
        run.unset = function () {
            var what = '', i, k;
            function check(o, key, text) { if (what === '' && !settable(o, key)) what = text; }
            function coordinates() {
                for (var d = 0; d < dims; ++d) check(info, 'xyz'[d] + '_coord', "The info object's " + 'xyz'[d] + '_coord');
            }
            if (windows.length === 0) coordinates();
            for (i = 0; i < names.length; ++i) {
                if (windows.length === 0) {
                    check(global, names[i], "The image global '" + names[i] + "'");
                    continue;
                }
                if (global[names[i]] !== windows[i]) check(global, names[i], "The image global '" + names[i] + "'");
                for (k = 0; k < positions; ++k) check(windows[i], k, 'Element ' + k + " of image '" + names[i] + "''s window");
            }
            if (windows.length > 0) coordinates();
            return what;
        };
        return run;
    };
    // A function whose call evaluates the kernel script as the script itself would be, or null.
    // The engine looks up the global names of a script it evaluates by name every time they are
    // read, but those of a function made here once and then by their place: so the script, when
    // it is one expression, is made the default value of such a function's parameter, which
    // keeps its lines, its this and its global names. A script that is no expression, that a
    // function would read otherwise (the parameter's name, escaped names, arguments, eval,
    // new.target), that begins as a statement does (a declaration, a block) or that is no
    // function body either is left to the engine's evaluation.
    var VALUE = '$kernel$script$value$', indexOf = String.prototype.indexOf,
        exec = RegExp.prototype.exec,
        STATEMENT = /^(?:\s|\/\/[^\n\r\u2028\u2029]*|\/\*[\s\S]*?\*\/|<!--[^\n\r\u2028\u2029]*|-->[^\n\r\u2028\u2029]*)*(?:\{|(?:function|class|async|let)(?![\w$]))/;
    maker.compile = function (text) {
        if (apply(exec, STATEMENT, [text]) !== null) return null;
        var words = [VALUE, '\\', 'arguments', 'eval', 'target'];
        for (var i = 0; i < words.length; ++i) {
            if (apply(indexOf, text, [words[i]]) >= 0) return null;
        }
        try {
            new Fn(text);
            return new Fn(VALUE + ' = (' + text + '\n)', 'return ' + VALUE + ';');
        } catch (e) {
            return null;
        }
    };
    return maker;
})())";

/** The description of a run whose scripts took more than \a budget bytes. */
std::string MemoryText(std::uint64_t budget)
{
    return "The scripts took more than " + std::to_string(budget >> 20) +
           " MB, the memory the process may have: they were stopped!";
}

} // namespace

Run::Run(itk::ProcessObject& filter, const FilterMembers& members)
    : FilterMembers(members), m_Filter(filter), m_bStopThreads(false)
{
}

Run::~Run() = default;

bool Run::AddTable(unsigned int idx, AttributeTable::Pointer table)
{
    if (idx < m_IMGNames.size())
    {
        m_RATNames.push_back(m_IMGNames[idx] + "Tab");
    }
    else if (idx < m_DataNames.size())
    {
        m_RATNames.push_back(m_DataNames[idx]);
    }
    else
    {
        return false;
    }
    m_vRAT.push_back(table);
    return true;
}

SQLiteTable::Pointer Run::NewAuxTable()
{
    // a table without database: the run set-up claims the aux table's file in the workspace,
    // and nothing is written elsewhere
    SQLiteTable::Pointer table = SQLiteTable::New();
    table->SetUseSharedCache(false);
    m_AuxTable = table;
    return table;
}

void Run::Clear()
{
    // the watch ends before the engines' lock is taken: it may be waiting for that lock
    m_MemoryWatch.reset();
    // the parameters, the kernel shape among them, stay for the next run
    std::lock_guard<std::mutex> lock(m_EngineMutex);
    AdoptEngines(true);
    m_ActiveKernelIndices.clear();
    m_CentrePixelIndex = 0;
    m_ActiveNeighborhoodSize = 1;
    m_NumPixels = 0;
    m_PixelCounter = 0;
    m_NumOverflows.clear();
    m_NumUnderflows.clear();
    m_vKernelStore.clear();
    m_vKernelInfo.clear();
    m_vScript.clear();
    m_mapNameImgKernel.clear();
    m_mapNameImgValue.clear();
    m_vPixelRunner.clear();
    m_vPixelNumber.clear();
    m_vPixelBuffer.clear();
    m_vJSEngine.clear();
    m_vNeighbourDistance.clear();
    m_minVal.clear();
    m_maxVal.clear();
    m_sumVal.clear();
    m_mapStatNameIdx.clear();
}

void Run::InterruptEngines()
{
    std::lock_guard<std::mutex> lock(m_EngineMutex);
    for (const QSharedPointer<QJSEngine>& engine : m_vJSEngine)
    {
        engine->setInterrupted(true);
    }
}

void Run::WatchEngines()
{
    m_MemoryWatch.reset();
    // half: an array that a script doubles without end has its next doubling still ahead when
    // the watch stops it, and the engine does not survive an allocation that fails
    m_MemoryWatch =
        std::make_unique<nmprocessmemory::Watch>(nmprocessmemory::Headroom() / 2, [this] { InterruptEngines(); });
}

void Run::CheckEngineMemory()
{
    if (m_MemoryWatch != nullptr && m_MemoryWatch->Exceeded())
    {
        const std::string description = MemoryText(m_MemoryWatch->Budget());
        m_MemoryWatch.reset();
        SendLog("NMJSKernelFilter: " + description, itk::NMLogEvent::NM_LOG_ERROR);
        throw nmkernelscript::MakeError(description);
    }
}

void Run::AdoptEngines(bool adopt)
{
    for (const QSharedPointer<QJSEngine>& engine : m_vJSEngine)
    {
        if (adopt && engine->thread() == nullptr)
        {
            engine->moveToThread(QThread::currentThread());
        }
        else if (!adopt)
        {
            engine->moveToThread(nullptr);
        }
    }
}

void Run::Fail(const std::string& msg) const
{
    std::ostringstream message;
    message << "itk::ERROR: " << m_Filter.GetNameOfClass() << "(" << &m_Filter << "): " << msg;
    itk::ExceptionObject e(__FILE__, __LINE__, message.str(), "unknown");
    throw e;
}

void Run::SendLog(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    m_Filter.InvokeEvent(event);
}

void Run::ScriptError(const std::string& log, const std::string& description)
{
    // a script that the watch stopped fails for its memory, whatever error the stop gave
    CheckEngineMemory();
    m_MemoryWatch.reset();
    SendLog(log, itk::NMLogEvent::NM_LOG_ERROR);
    throw nmkernelscript::MakeError(description);
}

QJSValue Run::RunInitScript(QJSEngine& engine)
{
    if (m_InitScript.empty())
    {
        return QJSValue();
    }
    const QJSValue init = engine.evaluate(Unquoted(m_InitScript), QString(), 1);
    if (!IsValue(init) || !init.isCallable())
    {
        const std::string report = "Reference: Initialisation Script\n" + ErrorLines(init);
        ScriptError("NMJSKernelFilter - InitScript:\n" + report, report);
    }
    const QJSValue store = QJSValue(init).call();
    if (!IsValue(store))
    {
        const std::string report = ErrorLines(store);
        ScriptError("NMJSKernelFilter: \n" + report, report);
    }
    return store;
}

QString Run::StartSetUp()
{
    m_mapNameImgValue.clear();
    m_vScript.clear();
    m_vKernelStore.clear();
    m_vKernelInfo.clear();
    m_vPixelRunner.clear();
    m_vPixelNumber.clear();
    m_vPixelBuffer.clear();
    m_mapNameImgKernel.clear();
    m_minVal.clear();
    m_maxVal.clear();
    m_sumVal.clear();
    m_mapStatNameIdx.clear();
    {
        std::lock_guard<std::mutex> lock(m_EngineMutex);
        m_vJSEngine.clear();
    }
    return Unquoted(m_KernelScript);
}

QSharedPointer<QJSEngine> Run::NewEngine(QJSValue& maker)
{
    // engines get no extensions and no Qt objects: a script reaches no file, network or
    // process; they are made here and called from the worker of the same number only
    QSharedPointer<QJSEngine> engine(new QJSEngine());
    {
        std::lock_guard<std::mutex> lock(m_EngineMutex);
        m_vJSEngine.push_back(engine);
        // an abort that came before this engine existed must reach it as well
        engine->setInterrupted(m_Filter.GetAbortGenerateData());
    }
    // before the user's scripts, which may change the engine's globals
    maker = engine->evaluate(QLatin1String(kPixelRunnerMaker));
    return engine;
}

void Run::SetUpEngine(QJSEngine& engine, unsigned int t, const QJSValue& store, const QString& kernel, double nodata,
                      bool withZ, const QJSValue& maker)
{
    const bool validStore = IsValue(store);
    if (validStore && t == 0)
    {
        int k = 0;
        for (QJSValueIterator it(store); it.hasNext();)
        {
            it.next();
            if (it.value().isNumber())
            {
                m_mapStatNameIdx[it.name().toStdString()] = k++;
                m_minVal.push_back(std::numeric_limits<double>::max());
                m_maxVal.push_back(std::numeric_limits<double>::lowest());
                m_sumVal.push_back(0.0);
            }
        }
    }

    std::map<std::string, QJSValue> images;
    for (const std::string& name : m_IMGNames)
    {
        const QJSValue value = m_ActiveNeighborhoodSize > 1
                                   ? engine.newArray(static_cast<uint>(m_ActiveNeighborhoodSize))
                                   : QJSValue(nodata);
        engine.globalObject().setProperty(QString::fromStdString(name), value);
        images.emplace(name, value);
    }
    m_mapNameImgKernel.push_back(images);

    const QJSValue compiled = maker.property(QStringLiteral("compile")).call({kernel});
    QJSValue function = compiled.isCallable() ? QJSValue(compiled).call() : QJSValue();
    if (!compiled.isCallable() || function.isError())
    {
        // a script that throws is reported as the engine's evaluation of it reports it: its
        // stack then holds the script's own frame, not that of the function it was made in
        function = engine.evaluate(kernel, QString(), 1);
    }
    if (!IsValue(function) || !function.isCallable())
    {
        const std::string report = "Reference: Main Kernel Script\n" + ErrorLines(function);
        ScriptError("NMJSKernelFilter: \n" + report, report);
    }

    QJSValue info = engine.newObject();
    info.setProperty(QStringLiteral("centre_id"), m_CentrePixelIndex);
    info.setProperty(QStringLiteral("pixelCount"), m_ActiveNeighborhoodSize);
    QJSValue distances = engine.newArray(static_cast<uint>(m_vNeighbourDistance.size()));
    for (std::size_t k = 0; k < m_vNeighbourDistance.size(); ++k)
    {
        distances.setProperty(static_cast<quint32>(k), m_vNeighbourDistance[k]);
    }
    info.setProperty(QStringLiteral("distanceTo"), distances);
    info.setProperty(QStringLiteral("x_coord"), QJSValue(QJSValue::NullValue));
    info.setProperty(QStringLiteral("y_coord"), QJSValue(QJSValue::NullValue));
    if (withZ)
    {
        info.setProperty(QStringLiteral("z_coord"), QJSValue(QJSValue::NullValue));
    }

    m_vScript.push_back(function);
    m_vKernelInfo.push_back(info);
    if (validStore)
    {
        m_vKernelStore.push_back(store);
    }
    m_mapNameImgValue.emplace_back();
}

void Run::ClaimAuxTable()
{
    // the aux table lands in the workspace only, in a file no other run has
    std::error_code ec;
    if (!m_WorkspacePath.empty() && std::filesystem::is_directory(m_WorkspacePath, ec))
    {
        std::string msg;
        const std::string file = nmkernelscript::ClaimAuxFile(m_WorkspacePath, msg);
        if (!file.empty() && m_AuxTable->CreateTable(file, "") == SQLiteTable::ATCREATE_ERROR)
        {
            SendLog("NMJSKernelFilter: " + m_AuxTable->getLastLogMsg(), itk::NMLogEvent::NM_LOG_ERROR);
        }
    }
}

void Run::StartChunk(const std::function<void()>& prepareRun)
{
    WatchEngines();
    try
    {
        if (m_vJSEngine.empty())
        {
            prepareRun();
        }
    }
    catch (const std::bad_alloc&)
    {
        ScriptError("NMJSKernelFilter: " + MemoryText(m_MemoryWatch->Budget()), MemoryText(m_MemoryWatch->Budget()));
    }
    catch (...)
    {
        m_MemoryWatch.reset();
        throw;
    }
    const std::size_t numThreads = m_Filter.GetNumberOfThreads();
    m_vthPixelCounter.assign(numThreads, 0);
    m_NumOverflows.assign(numThreads, 0);
    m_NumUnderflows.assign(numThreads, 0);
    m_vThreadErrors.assign(numThreads, {});
    m_bStopThreads = false;
    // every worker takes its engine into its own thread for the chunk: an engine frees the
    // values its calls return at once only in its own thread (elsewhere it defers that to its
    // thread's event loop, which does not run during the update)
    std::lock_guard<std::mutex> lock(m_EngineMutex);
    AdoptEngines(false);
}

void Run::AnalyseKernelScript()
{
    m_mapTableColumns.clear();
    SendLog("Analysing Kernel Script ...", itk::NMLogEvent::NM_LOG_DEBUG);
    static const QRegularExpression reference(
        QStringLiteral("(?:[^a-zA-Z]*)([a-zA-Z_\\-0-9]+Tab).([a-zA-Z_\\-0-9]+)(?:[^a-zA-Z]*)"));
    for (QRegularExpressionMatchIterator it = reference.globalMatch(QString::fromStdString(m_KernelScript));
         it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        const std::string table = match.captured(1).toStdString();
        const std::string column = match.captured(2).toStdString();
        m_mapTableColumns[table].push_back(column);
        SendLog(match.captured(0).toStdString() + "-- table: " + table + " | column: " + column,
                itk::NMLogEvent::NM_LOG_DEBUG);
    }
}

void Run::CacheTable(const std::string& name, SQLiteTable* table, const std::vector<std::string>& referenced)
{
    std::vector<std::string> columns[3] = {{table->GetPrimaryKey()}, {table->GetPrimaryKey()}, {table->GetPrimaryKey()}};
    std::vector<int> indexes[3];
    for (int c = 0; c < table->GetNumCols(); ++c)
    {
        const std::string column = table->GetColumnName(c);
        if (std::find(referenced.begin(), referenced.end(), column) == referenced.end())
        {
            continue;
        }
        const int kind = table->GetColumnType(c) == AttributeTable::ATTYPE_INT      ? 0
                         : table->GetColumnType(c) == AttributeTable::ATTYPE_DOUBLE ? 1
                         : table->GetColumnType(c) == AttributeTable::ATTYPE_STRING ? 2
                                                                                    : -1;
        if (kind >= 0)
        {
            columns[kind].push_back(column);
            indexes[kind].push_back(c);
        }
    }
    const auto fetch = [&](auto& store, int kind, const char* what) {
        if (indexes[kind].empty())
        {
            return;
        }
        std::map<int, typename std::decay_t<decltype(store)>::mapped_type> fetched;
        for (std::size_t k = 0; k < indexes[kind].size(); ++k)
        {
            fetched[static_cast<int>(k)];
        }
        bool ok = false;
        if constexpr (std::is_same_v<typename std::decay_t<decltype(store)>::mapped_type::mapped_type, std::string>)
        {
            ok = table->GreedyStringFetch(columns[kind], fetched);
        }
        else
        {
            ok = table->GreedyNumericFetch(columns[kind], fetched);
        }
        if (!ok)
        {
            Fail(std::string("JSKernelScript: failed caching ") + what + " columns");
        }
        for (std::size_t k = 0; k < indexes[kind].size(); ++k)
        {
            store[indexes[kind][k]] = std::move(fetched[static_cast<int>(k)]);
        }
    };
    fetch(m_intstore[name], 0, "integer");
    fetch(m_doublestore[name], 1, "double");
    fetch(m_stringstore[name], 2, "string");
}

void Run::TableGlobals(QJSEngine& engine, int threadId)
{
    QJSValue global = engine.globalObject();
    for (std::size_t i = 0; i < m_vRAT.size(); ++i)
    {
        const std::string& name = m_RATNames[i];
        AttributeTable* table = m_vRAT[i].GetPointer();
        const QString globalName = QString::fromStdString(name);
        const auto referenced = m_mapTableColumns.find(name);
        if (referenced == m_mapTableColumns.end() || table == nullptr || global.hasProperty(globalName))
        {
            continue;
        }
        // row ids in 64 bits: a table that spans more of them than arrays may sensibly hold
        // is refused rather than cut short
        const long long smallest = table->GetMinPKValue();
        const long long largest = table->GetMaxPKValue();
        long long rows = 0;
        if (largest >= smallest && (__builtin_sub_overflow(largest, smallest, &rows) || rows >= kMaxTableRows))
        {
            Fail("JSKernelScript: the table '" + name + "' spans the row ids " + std::to_string(smallest) + " to " +
                 std::to_string(largest) + ", more than the " + std::to_string(kMaxTableRows) +
                 " rows a script table may hold!");
        }
        rows = largest >= smallest ? rows + 1 : 0;

        QJSValue object = engine.newObject();
        global.setProperty(globalName, object);
        auto* sqlite = dynamic_cast<SQLiteTable*>(table);
        const bool bSQLite = table->GetTableType() == AttributeTable::ATTABLE_TYPE_SQLITE && sqlite != nullptr;
        if (bSQLite && threadId == 0)
        {
            CacheTable(name, sqlite, referenced->second);
        }
        const std::string& key = name;
        for (int c = 0; c < table->GetNumCols(); ++c)
        {
            const AttributeTable::TableColumnType type = table->GetColumnType(c);
            if (type == AttributeTable::ATTYPE_UNKNOWN)
            {
                continue;
            }
            QJSValue column = engine.newArray(static_cast<uint>(rows));
            object.setProperty(QString::fromStdString(table->GetColumnName(c)), column);
            // integers reach the script as numbers, exact up to 2^53
            const auto fill = [&](const auto& stores, auto read) {
                const auto perTable = stores.find(key);
                if (bSQLite && (perTable == stores.end() || perTable->second.count(c) == 0))
                {
                    return;
                }
                for (long long k = 0; k < rows; ++k)
                {
                    column.setProperty(static_cast<quint32>(k), read(perTable, smallest + k));
                }
            };
            if (type == AttributeTable::ATTYPE_INT)
            {
                fill(m_intstore, [&](auto perTable, long long row) {
                    if (!bSQLite)
                    {
                        return QJSValue(static_cast<double>(table->GetIntValue(c, row)));
                    }
                    const auto found = perTable->second.at(c).find(row);
                    return QJSValue(static_cast<double>(found != perTable->second.at(c).end() ? found->second : 0));
                });
            }
            else if (type == AttributeTable::ATTYPE_DOUBLE)
            {
                fill(m_doublestore, [&](auto perTable, long long row) {
                    if (!bSQLite)
                    {
                        return QJSValue(table->GetDblValue(c, row));
                    }
                    const auto found = perTable->second.at(c).find(row);
                    return QJSValue(found != perTable->second.at(c).end() ? found->second : 0.0);
                });
            }
            else
            {
                fill(m_stringstore, [&](auto perTable, long long row) {
                    if (!bSQLite)
                    {
                        return QJSValue(QString::fromStdString(table->GetStrValue(c, row)));
                    }
                    const auto found = perTable->second.at(c).find(row);
                    return QJSValue(found != perTable->second.at(c).end() ? QString::fromStdString(found->second)
                                                                          : QString());
                });
            }
        }
    }
}

bool Run::MakePixelRunner(QJSEngine& engine, std::size_t t, const QJSValue& maker,
                          const std::vector<std::string>& images, unsigned int dims,
                          const std::vector<double>& geometry, const std::vector<int>& sources)
{
    const std::size_t positions = m_NumNeighbourPixel != 0 ? static_cast<std::size_t>(m_ActiveNeighborhoodSize) : 1;
    const std::size_t stride = std::max<std::size_t>(1, images.size() * positions);
    m_RunnerCapacity = std::max<std::size_t>(1, std::min(kRunnerPixels, kRunnerValues / stride));
    // the values of each pixel and its result
    const std::size_t values = kRunnerHead + m_RunnerCapacity * (stride + 1);
    if (values > static_cast<std::size_t>(std::numeric_limits<int>::max()) / sizeof(double))
    {
        return false;
    }
    const auto array = [&engine](const auto& numbers) {
        QJSValue a = engine.newArray(static_cast<uint>(numbers.size()));
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            a.setProperty(static_cast<quint32>(i), static_cast<double>(numbers[i]));
        }
        return a;
    };
    QJSValue windows = engine.newArray();
    QJSValue names = engine.newArray();
    quint32 i = 0;
    for (const std::string& image : images)
    {
        if (m_NumNeighbourPixel != 0)
        {
            windows.setProperty(i, m_mapNameImgKernel[t].at(image));
        }
        names.setProperty(i++, QString::fromStdString(image));
    }
    m_vPixelBuffer.emplace_back(static_cast<int>(values * sizeof(double)), '\0');
    const QJSValue runner = QJSValue(maker).call(
        {m_vKernelInfo[t], windows, names, engine.globalObject(), engine.toScriptValue(m_vPixelBuffer.back()),
         array(std::vector<int>{kRunnerHead, kGroupFirst, kGroupStart, kGroupEnd}), static_cast<int>(dims),
         static_cast<int>(positions), static_cast<int>(stride), static_cast<int>(m_RunnerCapacity), m_vScript[t],
         t < m_vKernelStore.size() ? m_vKernelStore[t] : QJSValue(), array(geometry), array(sources)});
    if (!runner.isCallable())
    {
        // only an interrupt or a lack of memory comes here
        const std::string report = "Reference: Pixel runner\n" + ErrorLines(runner);
        ScriptError("NMJSKernelFilter: \n" + report, report);
    }
    // the engine must see the buffer's bytes, not a copy of them, and the buffer the engine's
    // writes: a call over no pixel only writes where it stopped
    double* const buffer = PixelBuffer(m_vPixelBuffer.size() - 1);
    buffer[kRunnerStop] = -1;
    QJSValue(runner).call({2, 2});
    if (buffer[kRunnerStop] != 2 || buffer[kRunnerReturned] != 1)
    {
        Fail("the script engine copies the pixel buffer instead of sharing it!");
    }
    m_vPixelRunner.push_back(runner);
    m_vPixelNumber.push_back(runner.property(QStringLiteral("number")));
    return true;
}

bool Run::ResultNumber(std::size_t t, const QJSValue& result, double& number,
                       void (Run::*report)(std::size_t, const QJSValue&))
{
    const double* const buffer = PixelBuffer(t);
    const QJSValue converted = m_vPixelNumber[t].call({result});
    if (buffer[kRunnerReturned] == 1)
    {
        number = converted.toNumber();
        return true;
    }
    // what the conversion threw, as if the kernel function had thrown it
    if (converted.isError())
    {
        (this->*report)(t, converted);
    }
    else
    {
        ThrownOutsideKernel(t, converted);
    }
    return false;
}

std::size_t Run::CallPixelRunner(std::size_t t, std::size_t from, std::size_t n, QJSValue& result)
{
    double* const buffer = PixelBuffer(t);
    const QJSValue stop = m_vPixelRunner[t].call({static_cast<int>(from), static_cast<int>(n)});
    if (buffer[kRunnerReturned] != 1)
    {
        // thrown outside the kernel function (or an interrupt): whatever the value is, it is
        // no pixel's result
        ThrownOutsideKernel(t, stop);
        return kRunnerFailed;
    }
    const std::size_t at = static_cast<std::size_t>(buffer[kRunnerStop]);
    if (at < n)
    {
        result = stop;
    }
    return at;
}

void Run::ThreadFailed(std::size_t t, const std::string& log, const std::string& description)
{
    // an interrupted script is an abort, not a failure of the script
    if (!m_Filter.GetAbortGenerateData())
    {
        m_vThreadErrors[t] = {log, description};
        m_bStopThreads = true;
    }
}

void Run::NeighbourhoodFailed(std::size_t t, const QJSValue& result)
{
    const std::string text = "Reference: Neighbourhood Kernel Script execution\n" + ErrorLines(result);
    ThreadFailed(t, "NMJSKernelFilter - KernelScript:\n" + text, text);
}

void Run::KernelNotCallable(std::size_t t, const QJSValue& function)
{
    const std::string report = "Reference: Pixel-based Kernel Script execution\n" + ErrorLines(function);
    ThreadFailed(t, "NMJSKernelFilter: \n" + report, report);
}

void Run::PixelFailed(std::size_t t, const QJSValue& result)
{
    const std::string message = result.property(QStringLiteral("message")).toString().toStdString();
    ThreadFailed(t, "NMJSKernelFilter: " + message, message);
}

void Run::ThrownOutsideKernel(std::size_t t, const QJSValue& thrown)
{
    // an error's message, any other value as the script would print it
    std::string message =
        (thrown.isError() ? thrown.property(QStringLiteral("message")) : thrown).toString().toStdString();
    // the runner sets in strict mode: what the kernel made read-only throws there
    const std::string unset = thrown.isError()
                                  ? m_vPixelRunner[t].property(QStringLiteral("unset")).call().toString().toStdString()
                                  : std::string();
    if (!unset.empty())
    {
        message = unset + " cannot be set for the next pixel: " + message;
    }
    ThreadFailed(t, "NMJSKernelFilter: " + message, message);
}

void Run::OutOfRange(std::size_t t, const std::string& image)
{
    const std::string text =
        "Data type range error: Image " + image + "'s value is out of the parser's data type range!\n";
    ThreadFailed(t, "MapKernelScript2: " + text, text);
}

void Run::OutOfMemory(std::size_t t)
{
    const std::string description = MemoryText(nmprocessmemory::Headroom());
    ThreadFailed(t, "NMJSKernelFilter: " + description, description);
}

void Run::Failed(std::size_t t, const std::exception& e)
{
    ThreadFailed(t, std::string("NMJSKernelFilter: ") + e.what(), e.what());
}

bool Run::EndChunk()
{
    {
        std::lock_guard<std::mutex> lock(m_EngineMutex);
        AdoptEngines(true);
    }
    CheckEngineMemory();
    // the writer's memory that the next chunk takes is none of the scripts'
    m_MemoryWatch.reset();
    for (const auto& error : m_vThreadErrors)
    {
        if (!error.second.empty() || !error.first.empty())
        {
            ScriptError(error.first, error.second);
        }
    }
    if (m_Filter.GetAbortGenerateData())
    {
        NMRaiseAborted(m_Filter);
    }

    long long overflows = 0;
    long long underflows = 0;
    for (std::size_t t = 0; t < m_vthPixelCounter.size(); ++t)
    {
        overflows += m_NumOverflows[t];
        underflows += m_NumUnderflows[t];
        m_PixelCounter += m_vthPixelCounter[t];
    }
    if (overflows != 0 || underflows != 0)
    {
        SendLog(std::to_string(overflows) + " overflows and " + std::to_string(underflows) +
                    " underflows detected! Double check your results!",
                itk::NMLogEvent::NM_LOG_WARN);
    }
    if (m_PixelCounter < m_NumPixels)
    {
        return false;
    }
    if (!m_vKernelStore.empty())
    {
        WriteAuxTable();
    }
    return true;
}

void Run::WriteAuxTable()
{
    // what each thread's store holds once the image is done, one value per thread and
    // variable; the mean spreads their sum over the image's pixels, whatever the number of
    // threads that made it
    for (const QJSValue& store : m_vKernelStore)
    {
        for (QJSValueIterator it(store); it.hasNext();)
        {
            it.next();
            const auto found = m_mapStatNameIdx.find(it.name().toStdString());
            if (!it.value().isNumber() || found == m_mapStatNameIdx.end())
            {
                continue;
            }
            const double v = it.value().toNumber();
            const int i = found->second;
            m_minVal[i] = std::min(m_minVal[i], v);
            m_maxVal[i] = std::max(m_maxVal[i], v);
            m_sumVal[i] += v;
        }
    }

    SQLiteTable* table = m_AuxTable.GetPointer();
    if (table == nullptr || table->GetDbConnection() == nullptr)
    {
        SendLog("failed creating AUX table!", itk::NMLogEvent::NM_LOG_ERROR);
        return;
    }
    std::vector<std::string> columns;
    std::vector<int> variables;
    for (QJSValueIterator it(m_vKernelStore[0]); it.hasNext();)
    {
        it.next();
        const std::string name = it.name().toStdString();
        const auto found = m_mapStatNameIdx.find(name);
        if (!it.value().isNumber() || found == m_mapStatNameIdx.end() || table->ColumnExists(name) >= 0)
        {
            continue;
        }
        if (table->AddColumn(name, AttributeTable::ATTYPE_DOUBLE))
        {
            columns.push_back(name);
            variables.push_back(found->second);
        }
    }
    if (columns.empty())
    {
        return;
    }
    bool ok = table->BeginTransaction() && table->PrepareBulkSet(columns, true);
    std::vector<AttributeTable::ColumnValue> values(columns.size());
    for (int r = 0; ok && r < 4; ++r)
    {
        for (std::size_t k = 0; k < columns.size(); ++k)
        {
            const int i = variables[k];
            values[k].type = AttributeTable::ATTYPE_DOUBLE;
            values[k].dval = r == 0   ? m_minVal[i]
                             : r == 1 ? m_maxVal[i]
                             : r == 2 ? m_sumVal[i] / static_cast<double>(m_NumPixels)
                                      : m_sumVal[i];
        }
        ok = table->DoBulkSet(values, -1);
    }
    ok = table->EndTransaction() && ok;
    if (!ok)
    {
        SendLog("NMJSKernelFilter: failed writing the AUX table! " + table->getLastLogMsg(),
                itk::NMLogEvent::NM_LOG_ERROR);
    }
}

} // namespace nmjskernel

} // namespace otb
