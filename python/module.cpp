// tavrin._tavrin: the package library's calls for the Python package around
// it (tavrin/__init__.py gives them their shape). Every call that reads,
// expands or writes runs without the interpreter's lock, so that threads of
// a script read packages at once; what it returns is made into Python
// objects once the lock is held again.
#include "python/backend.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>

namespace py = pybind11;

namespace {

// Both types are set once, when the module is initialised. They are globals because the exception
// translator is a lambda without captures.
PyObject* gPackageError = nullptr;
PyObject* gCorruptError = nullptr;

// Builds Python objects, so the lock must be held. An empty path becomes None; both arms are cast
// to py::object to give the conditional one type.
py::tuple OutcomeTuple(const tavrin::Outcome& o) {
    return py::make_tuple(o.name, o.state, o.reason, o.bytes,
                          o.path.empty() ? py::object(py::none()) : py::object(py::str(o.path)));
}

py::list OutcomeList(const std::vector<tavrin::Outcome>& outcomes) {
    py::list list;
    for (const tavrin::Outcome& o : outcomes) list.append(OutcomeTuple(o));
    return list;
}

// Collects the data in a C++ string without the lock, then copies it into a bytes object after the
// inner block has taken the lock back.
py::bytes ReadWhole(tavrin::Package& package, uint32_t index) {
    std::string data;
    {
        py::gil_scoped_release unlocked;
        // An index past the list makes at() throw std::out_of_range, which pybind11 raises as
        // IndexError.
        const tavrin::FileInfo& file = package.files().at(index);
        // The listed size is the package's word, not a promise: the data
        // grows as it comes, beyond a start that no listed size makes large.
        data.reserve(std::min<size_t>(file.size, size_t(1) << 24));
        package.Read(file, [&data](const char* bytes, size_t length) {
            // Runs without the lock, so it may touch only C++ data.
            data.append(bytes, length);
            return true;
        });
    }
    return py::bytes(data);
}

// Fills a writable buffer from the file at `offset`: the bytes put there.
size_t ReadInto(tavrin::FileReader& reader, uint64_t offset, py::buffer target) {
    // Asks for a writable view, so a read-only object is refused here. This needs the lock, as
    // does giving the view back.
    py::buffer_info info = target.request(true);
    char* into = static_cast<char*>(info.ptr);
    // The buffer's size in bytes, whatever its element type: 100 items of 4 bytes give 400.
    const size_t count = size_t(info.size * info.itemsize);
    // Declared after `info`, so it is destroyed first: the lock is held again by the time the view
    // is released, also when ReadAt throws.
    py::gil_scoped_release unlocked;
    size_t done = 0;
    // ReadAt may copy less than asked, so it is called again for the rest. With 400 wanted and 300
    // copied, the next call asks for 100 at offset + 300. Only a 0, the end of the file, leaves
    // the buffer partly filled.
    while (done < count) {
        const size_t n = reader.ReadAt(offset + done, into + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

PYBIND11_MODULE(_tavrin, m) {
    m.doc() = "The package library's calls; use the tavrin package, which gives them their shape.";

    gPackageError = PyErr_NewExceptionWithDoc(
        "tavrin.PackageError",
        "A package could not be read or made; the message is the system's.\n\n"
        "disk: the disk that was needed and not given (1 for the first), else None.",
        PyExc_Exception, nullptr);
    // Made after PackageError, which is its base, so a script that catches PackageError catches
    // this too.
    gCorruptError = PyErr_NewExceptionWithDoc("tavrin.CorruptError",
                                              "The package's data is damaged or does not expand.",
                                              gPackageError, nullptr);
    // A failure that is about no disk says None, also one raised by a script.
    py::handle(gPackageError).attr("disk") = py::none();
    // add_object takes a reference of its own for the module, so the globals keep theirs.
    m.add_object("PackageError", py::handle(gPackageError));
    m.add_object("CorruptError", py::handle(gCorruptError));
    // Handles only Failure. Anything else leaves the rethrow uncaught here and passes to
    // pybind11's other translators.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const tavrin::Failure& f) {
            PyObject* type = f.corrupt ? gCorruptError : gPackageError;
            py::object error =
                py::reinterpret_steal<py::object>(PyObject_CallFunction(type, "s", f.what()));
            // When the exception object cannot be made, Python has already set an error, and that
            // one is raised instead.
            if (!error) return;
            error.attr("disk") =
                f.disk != 0 ? py::object(py::int_(f.disk)) : py::object(py::none());
            // Raises the instance made above rather than a new one, so that its `disk` reaches the
            // script. The instance's value hides the None set on the class.
            PyErr_SetObject(type, error.ptr());
        }
    });

    // Has no constructor for Python: a reader comes only from the package's `reader`, whose
    // keep_alive holds the package for as long as the reader lives.
    py::class_<tavrin::FileReader>(m, "_Reader")
        .def_property_readonly("size", &tavrin::FileReader::size)
        .def("read_into", &ReadInto, py::arg("offset"), py::arg("buffer"))
        // For the tests: what the reads of the package cost.
        .def_property_readonly("expansions", &tavrin::FileReader::expansions);

    // The constructor's call guard drops the lock after the arguments are converted and takes it
    // back before the result is handed to Python.
    py::class_<tavrin::Package>(m, "_Package")
        .def(py::init<const std::vector<std::string>&, const std::string&, bool>(),
             py::arg("volumes"), py::arg("encoding"), py::arg("salvage"),
             py::call_guard<py::gil_scoped_release>())
        .def("entries",
             [](const tavrin::Package& p) {
                 // Callers take these tuples by position, so the order is part of the interface.
                 // The last item is the index that `read` and `reader` expect.
                 py::list list;
                 for (const tavrin::FileInfo& f : p.files())
                     list.append(py::make_tuple(f.name, f.size, f.date, f.time, f.index));
                 return list;
             })
        .def("index_of",
             [](const tavrin::Package& p, const std::string& name) { return p.Find(name).index; })
        .def("read", &ReadWhole, py::arg("index"))
        .def(
            "reader",
            [](tavrin::Package& p, uint32_t index) { return p.Open(p.files().at(index)); },
            py::arg("index"), py::keep_alive<0, 1>())
        .def(
            "extract",
            [](tavrin::Package& p, const std::string& destination,
               const std::vector<std::string>& patterns, bool lowercase,
               const std::string& overwrite) {
                // Declared outside the block so that the outcomes outlive it and become Python
                // objects under the lock.
                std::vector<tavrin::Outcome> outcomes;
                {
                    py::gil_scoped_release unlocked;
                    outcomes = p.Extract(destination, patterns, lowercase, overwrite);
                }
                return OutcomeList(outcomes);
            },
            py::arg("destination"), py::arg("patterns"), py::arg("lowercase"), py::arg("overwrite"))
        .def("test", [](tavrin::Package& p) {
            std::vector<tavrin::Outcome> outcomes;
            {
                py::gil_scoped_release unlocked;
                outcomes = p.Test();
            }
            return OutcomeList(outcomes);
        });

    m.def(
        "implode",
        [](py::bytes data, bool ascii, unsigned dictionary) {
            // Copies the input while the lock is held, so that the codec works on memory no Python
            // object owns.
            const std::string in = data;
            std::string out;
            {
                py::gil_scoped_release unlocked;
                out = tavrin::Implode(in.data(), in.size(), ascii, dictionary);
            }
            return py::bytes(out);
        },
        py::arg("data"), py::arg("ascii"), py::arg("dictionary"));
    m.def(
        "explode",
        [](py::bytes stream) {
            const std::string in = stream;
            std::string out;
            {
                py::gil_scoped_release unlocked;
                out = tavrin::Explode(in.data(), in.size());
            }
            return py::bytes(out);
        },
        py::arg("stream"));
    // Needs no wrapper: pybind11 converts the arguments before the guard drops the lock, and the
    // returned names after it is held again.
    m.def("create", &tavrin::Create, py::arg("path"), py::arg("files"), py::arg("disk_size"),
          py::arg("overwrite"), py::arg("encoding"), py::call_guard<py::gil_scoped_release>());
    // Only parses a short text, so it keeps the lock.
    m.def("parse_disk_size", &tavrin::ParseDiskSize, py::arg("text"));
}
