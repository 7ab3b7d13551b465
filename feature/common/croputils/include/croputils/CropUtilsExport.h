// Marks the declarations that libzyrcam.croputils.so exports. Everything else in the library is
// built with hidden visibility.
#ifndef ZYRCAM_CROPUTILS_EXPORT_H
#define ZYRCAM_CROPUTILS_EXPORT_H

#define CROPUTILS_EXPORT __attribute__((visibility("default")))

#endif  // ZYRCAM_CROPUTILS_EXPORT_H
