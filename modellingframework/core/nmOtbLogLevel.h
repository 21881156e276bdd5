#ifndef NMOTBLOGLEVEL_H
#define NMOTBLOGLEVEL_H

/*! OTB's own logger writes an info line to standard output for every image written ("...
 *  (INFO): Estimated memory for full processing: ..."). The programs call this once at their
 *  start, so that only its warnings and errors show; a level the user chose through OTB's
 *  variable OTB_LOGGER_LEVEL is left as it is. */
void NMShowOnlyOtbWarnings();

#endif
