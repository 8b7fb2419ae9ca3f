// A stand-in for libraw.so that only has to be found, bound and asked its version: every export is
// a stub answering 0, so a probe's libraw_init yields no handle.
#define FAKE_EXPORT(name)                                         \
  extern "C" __attribute__((visibility("default"))) long name() { \
    return 0;                                                     \
  }

// Exports plain C symbols under LibRaw's names, so a loader can bind them by name. The stubs
// ignore whatever they are passed and return a long 0, which also reads as a null pointer. With
// FAKE_MISSING_EXPORTS defined two names are left out, and looking them up fails. The two version
// functions answer with values set by the build.
FAKE_EXPORT(libraw_init)
FAKE_EXPORT(libraw_close)
FAKE_EXPORT(libraw_strerror)
FAKE_EXPORT(libraw_open_file)
FAKE_EXPORT(libraw_unpack)
FAKE_EXPORT(libraw_unpack_thumb)
#ifndef FAKE_MISSING_EXPORTS
FAKE_EXPORT(libraw_unpack_thumb_ex)
FAKE_EXPORT(libraw_get_lensinfo)
#endif
FAKE_EXPORT(libraw_dcraw_process)
FAKE_EXPORT(libraw_dcraw_make_mem_image)
FAKE_EXPORT(libraw_dcraw_make_mem_thumb)
FAKE_EXPORT(libraw_dcraw_clear_mem)
FAKE_EXPORT(libraw_get_decoder_info)
FAKE_EXPORT(libraw_get_iparams)
FAKE_EXPORT(libraw_get_imgother)
FAKE_EXPORT(libraw_get_raw_width)
FAKE_EXPORT(libraw_get_raw_height)
FAKE_EXPORT(libraw_get_iwidth)
FAKE_EXPORT(libraw_get_iheight)
FAKE_EXPORT(libraw_get_cam_mul)
FAKE_EXPORT(libraw_get_pre_mul)
FAKE_EXPORT(libraw_get_rgb_cam)
FAKE_EXPORT(libraw_set_demosaic)
FAKE_EXPORT(libraw_set_output_color)
FAKE_EXPORT(libraw_set_output_bps)
FAKE_EXPORT(libraw_set_gamma)
FAKE_EXPORT(libraw_set_no_auto_bright)
FAKE_EXPORT(libraw_set_user_mul)
FAKE_EXPORT(libraw_set_bright)
FAKE_EXPORT(libraw_set_highlight)
FAKE_EXPORT(libraw_set_progress_handler)

extern "C" __attribute__((visibility("default"))) int libraw_versionNumber() {
  // No default exists: the build must define this as an integer.
  return FAKE_VERSION_NUMBER;
}
// This one must be a string literal; nothing here ties it to the number.
extern "C" __attribute__((visibility("default"))) const char* libraw_version() {
  return FAKE_VERSION_TEXT;
}
