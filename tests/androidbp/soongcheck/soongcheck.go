// Command soongcheck loads the project's Android.bp files with Soong's own module factories and
// mutators, as the platform build would inside a vendor tree, and fails on anything Soong rejects:
// an unknown module type or property, a property of the wrong type, a dependency that does not
// exist or is not visible from the module's image (vendor, core or host), a banned compiler flag.
//
// It then writes, for every module of the project, the properties that Soong resolved for its
// arm64 vendor variant and its x86_64 host variant (defaults and target blocks applied), as JSON
// for the comparison with the CMake build.
//
//	soongcheck -source-dir DIR -tree-path vendor/zyrcam/croputils -output modules.json
package main

import (
	"encoding/json"
	"flag"
	"fmt"
	"io/ioutil"
	"os"
	"path/filepath"
	"reflect"
	"sort"
	"strings"

	"android/soong/android"
	"android/soong/cc"

	"github.com/google/blueprint"
)

// The modules that the platform and the vendor tree provide and the project depends on. Only their
// names, images and exported properties matter here; their contents are the platform's.
const platformModules = `
cc_library {
    name: "liblog",
    vendor_available: true,
    host_supported: true,
    nocrt: true,
    system_shared_libs: [],
    stl: "none",
}

cc_library_shared {
    name: "libzyrcam_ulog",
    vendor: true,
}

cc_library_shared {
    name: "libzyrcam_hwutils",
    vendor: true,
}

cc_library_static {
    name: "libgtest",
    vendor_available: true,
    host_supported: true,
}

cc_library_static {
    name: "libgtest_main",
    vendor_available: true,
    host_supported: true,
}

cc_library_headers {
    name: "libnlohmann_json",
    vendor_available: true,
    host_supported: true,
}

cc_library {
    name: "libz",
    vendor_available: true,
    host_supported: true,
}

cc_library_headers {
    name: "libcli11",
    host_supported: true,
}
`

// What the comparison reads of one variant of a module.
type variantProperties struct {
	Variant           string   `json:"variant"`
	Srcs              []string `json:"srcs"`
	ExcludeSrcs       []string `json:"exclude_srcs"`
	Cflags            []string `json:"cflags"`
	Cppflags          []string `json:"cppflags"`
	CppStd            string   `json:"cpp_std"`
	LocalIncludeDirs  []string `json:"local_include_dirs"`
	ExportIncludeDirs []string `json:"export_include_dirs"`
	VersionScript     string   `json:"version_script"`
	SharedLibs        []string `json:"shared_libs"`
	StaticLibs        []string `json:"static_libs"`
	WholeStaticLibs   []string `json:"whole_static_libs"`
	HeaderLibs        []string `json:"header_libs"`
	ExportHeaderLibs  []string `json:"export_header_lib_headers"`
	ExportSharedLibs  []string `json:"export_shared_lib_headers"`
	ExportStaticLibs  []string `json:"export_static_lib_headers"`
	TestSuites        []string `json:"test_suites"`
}

type moduleDescription struct {
	Name     string                        `json:"name"`
	Type     string                        `json:"type"`
	Dir      string                        `json:"dir"`
	Srcs     []string                      `json:"srcs,omitempty"`
	Variants map[string]*variantProperties `json:"variants"`
}

type report struct {
	TreePath string               `json:"tree_path"`
	Modules  []*moduleDescription `json:"modules"`
}

// Every file of the source tree (build and VCS folders left out), Android.bp files with their
// contents, others empty: Soong checks that the paths exist, not what is in them.
func mockFileSystem(sourceDir, treePath string) (map[string][]byte, []string, error) {
	fs := map[string][]byte{}
	var blueprints []string
	err := filepath.Walk(sourceDir, func(path string, info os.FileInfo, err error) error {
		if err != nil {
			return err
		}
		rel, _ := filepath.Rel(sourceDir, path)
		if info.IsDir() {
			if rel == ".git" || rel == "build" || strings.HasPrefix(rel, "build-") {
				return filepath.SkipDir
			}
			return nil
		}
		mockPath := filepath.ToSlash(filepath.Join(treePath, rel))
		if info.Name() == "Android.bp" {
			contents, err := ioutil.ReadFile(path)
			if err != nil {
				return err
			}
			fs[mockPath] = contents
			blueprints = append(blueprints, mockPath)
		} else {
			fs[mockPath] = nil
		}
		return nil
	})
	sort.Strings(blueprints)
	return fs, blueprints, err
}

func describeVariant(variant string, module android.Module) *variantProperties {
	v := &variantProperties{Variant: variant}
	for _, properties := range module.GetProperties() {
		switch p := properties.(type) {
		case *cc.BaseCompilerProperties:
			v.Srcs = p.Srcs
			v.ExcludeSrcs = p.Exclude_srcs
			v.Cflags = p.Cflags
			v.Cppflags = p.Cppflags
			v.CppStd = stringOrEmpty(p.Cpp_std)
			v.LocalIncludeDirs = p.Local_include_dirs
		case *cc.FlagExporterProperties:
			v.ExportIncludeDirs = p.Export_include_dirs
		case *cc.TestBinaryProperties:
			v.TestSuites = p.Test_suites
		case *cc.BaseLinkerProperties:
			v.VersionScript = stringOrEmpty(p.Version_script)
			v.SharedLibs = p.Shared_libs
			v.StaticLibs = p.Static_libs
			v.WholeStaticLibs = p.Whole_static_libs
			v.HeaderLibs = p.Header_libs
			v.ExportHeaderLibs = p.Export_header_lib_headers
			v.ExportSharedLibs = p.Export_shared_lib_headers
			v.ExportStaticLibs = p.Export_static_lib_headers
		}
	}
	return v
}

func stringOrEmpty(s *string) string {
	if s == nil {
		return ""
	}
	return *s
}

// The variant that the comparison reads for each image: an arm64 vendor variant and an x86_64 host
// variant, a library's shared one before its static one, and the plain one before those that a
// sanitizer or the fuzzer adds (the shortest name).
var variantPrefixes = map[string]string{
	"device": "android_vendor.VER_arm64_",
	"host":   "linux_glibc_x86_64",
}

func pickVariant(variants []string, prefix string) string {
	picked, pickedRank := "", 3
	for _, variant := range variants {
		if !strings.HasPrefix(variant, prefix) {
			continue
		}
		rank := 2
		if strings.HasSuffix(variant, "_shared") {
			rank = 0
		} else if strings.HasSuffix(variant, "_static") {
			rank = 1
		}
		if rank < pickedRank || (rank == pickedRank && len(variant) < len(picked)) {
			picked, pickedRank = variant, rank
		}
	}
	return picked
}

// The source files of a module that is no cc module (a filegroup): the Srcs field of its
// properties, whatever their type.
func plainSrcs(module blueprint.Module) []string {
	var srcs []string
	for _, properties := range module.(android.Module).GetProperties() {
		value := reflect.ValueOf(properties)
		if value.Kind() == reflect.Ptr {
			value = value.Elem()
		}
		if value.Kind() != reflect.Struct {
			continue
		}
		if field := value.FieldByName("Srcs"); field.IsValid() && field.Kind() == reflect.Slice {
			srcs = append(srcs, field.Interface().([]string)...)
		}
	}
	return srcs
}

func run(sourceDir, treePath, output string) error {
	fs, blueprints, err := mockFileSystem(sourceDir, treePath)
	if err != nil {
		return err
	}
	if len(blueprints) == 0 {
		return fmt.Errorf("no Android.bp under %s", sourceDir)
	}
	buildDir, err := ioutil.TempDir("", "soongcheck")
	if err != nil {
		return err
	}
	defer os.RemoveAll(buildDir)

	config := cc.TestConfig(buildDir, android.Android, nil, platformModules, fs)
	config.TestProductVariables.DeviceVndkVersion = cc.StringPtr("current")
	config.TestProductVariables.Platform_vndk_version = cc.StringPtr("VER")
	ctx := cc.CreateTestContext()
	ctx.Register(config)

	_, errs := ctx.ParseFileList(".", append([]string{"Android.bp"}, blueprints...))
	if len(errs) == 0 {
		_, errs = ctx.PrepareBuildActions(config)
	}
	if len(errs) > 0 {
		for _, e := range errs {
			fmt.Fprintln(os.Stderr, e)
		}
		return fmt.Errorf("Soong rejected the Android.bp files (%d errors)", len(errs))
	}

	byName := map[string]*moduleDescription{}
	ctx.VisitAllModules(func(module blueprint.Module) {
		dir := ctx.ModuleDir(module)
		if dir != treePath && !strings.HasPrefix(dir, treePath+"/") {
			return
		}
		name := ctx.ModuleName(module)
		if _, seen := byName[name]; seen {
			return
		}
		relDir, _ := filepath.Rel(treePath, dir)
		description := &moduleDescription{
			Name:     name,
			Type:     ctx.ModuleType(module),
			Dir:      filepath.ToSlash(relDir),
			Variants: map[string]*variantProperties{},
		}
		if description.Type == "filegroup" {
			description.Srcs = plainSrcs(module)
		}
		variants := ctx.ModuleVariantsForTests(name)
		for image, prefix := range variantPrefixes {
			if variant := pickVariant(variants, prefix); variant != "" {
				m := ctx.ModuleForTests(name, variant).Module()
				description.Variants[image] = describeVariant(variant, m)
			}
		}
		byName[name] = description
	})

	result := report{TreePath: treePath}
	for _, description := range byName {
		result.Modules = append(result.Modules, description)
	}
	sort.Slice(result.Modules, func(i, j int) bool { return result.Modules[i].Name < result.Modules[j].Name })
	text, err := json.MarshalIndent(result, "", "  ")
	if err != nil {
		return err
	}
	fmt.Printf("soongcheck: %d Android.bp files, %d modules accepted by Soong's factories\n",
		len(blueprints), len(result.Modules))
	return ioutil.WriteFile(output, append(text, '\n'), 0644)
}

func main() {
	sourceDir := flag.String("source-dir", ".", "the project's source tree")
	treePath := flag.String("tree-path", "vendor/zyrcam/croputils", "where the tree sits in the platform tree")
	output := flag.String("output", "soong-modules.json", "the JSON file to write")
	flag.Parse()
	if err := run(*sourceDir, *treePath, *output); err != nil {
		fmt.Fprintln(os.Stderr, "soongcheck:", err)
		os.Exit(1)
	}
}
