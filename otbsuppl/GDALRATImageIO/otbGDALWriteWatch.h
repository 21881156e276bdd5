#ifndef otbGDALWriteWatch_h
#define otbGDALWriteWatch_h

#include <string>

namespace otb
{

/** Makes GDAL open every plain file it writes through a watching handle, once per process.
 *
 * Some drivers do not test what the file system answers: the Imagine driver, for one, writes on
 * when a block's bytes could not all be stored (a full disk, a file size limit) and leaves the
 * block out of the file without a word. The watching handles note every write, flush, seek and
 * close of such a file that fails, with the system's reason, so that the writer of the file can
 * fail instead. Files opened for reading are not watched, and a file that is written without
 * failure costs one comparison per call.
 */
void NMWatchGDALWrites();

/** The reason of the first failed write that GDAL met in \a fileName or in a file beside it
 *  (the same name with another extension or with one more, such as "a.img.aux.xml" or "a.rrd"
 *  for "a.img"), and the file when it is another; empty when there was none. The failures of
 *  those files are forgotten. */
std::string NMTakeGDALWriteFailure(const std::string& fileName);

} // namespace otb

#endif
