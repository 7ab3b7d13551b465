# Builds the consumers through pkg-config: make -f pkg-config.mk OUT=dir PKG_CONFIG=...
PKG_CONFIG ?= pkg-config
CXXFLAGS ?= -std=c++17 -Wall -Wextra -Werror
OUT ?= .
CFLAGS_CROPUTILS := $(shell $(PKG_CONFIG) --cflags zyrcam-croputils)
LIBS_CROPUTILS := $(shell $(PKG_CONFIG) --libs zyrcam-croputils)
LIBDIR := $(shell $(PKG_CONFIG) --variable=libdir zyrcam-croputils)
# The platform headers' libraries are installed beside the library.
LIBS_PLATFORM := -lzyrcam_hwutils -lzyrcam_ulog

all: $(OUT)/croputils_consumer $(OUT)/platform_consumer $(OUT)/liblog_consumer

$(OUT)/croputils_consumer: main.cpp
	$(CXX) $(CXXFLAGS) $(CFLAGS_CROPUTILS) $< -o $@ $(LIBS_CROPUTILS) -Wl,-rpath,$(LIBDIR)

$(OUT)/platform_consumer: platform_main.cpp
	$(CXX) $(CXXFLAGS) $(CFLAGS_CROPUTILS) $< -o $@ $(LIBS_CROPUTILS) $(LIBS_PLATFORM) \
		-Wl,-rpath,$(LIBDIR)

# liblog's include folder, library and run path come from the .pc as well.
$(OUT)/liblog_consumer: liblog_main.cpp
	$(CXX) $(CXXFLAGS) $(CFLAGS_CROPUTILS) $< -o $@ $(LIBS_CROPUTILS) -Wl,-rpath,$(LIBDIR)
