# Builds the consumer through pkg-config: make -f pkg-config.mk OUT=path
PKG_CONFIG ?= pkg-config
CXXFLAGS ?= -std=c++17 -Wall -Wextra -Werror
OUT ?= croputils_consumer
LIBDIR := $(shell $(PKG_CONFIG) --variable=libdir zyrcam-croputils)

$(OUT): main.cpp
	$(CXX) $(CXXFLAGS) $(shell $(PKG_CONFIG) --cflags zyrcam-croputils) main.cpp -o $@ \
		$(shell $(PKG_CONFIG) --libs zyrcam-croputils) -Wl,-rpath,$(LIBDIR)
