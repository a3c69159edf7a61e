#pragma once
// Internal: whether a file holds what a shared library's headers promise,
// told before the loader maps it. The loader maps each loadable segment
// from the file; a file cut short (or one that only looks like a library)
// would fault when a page beyond its end is touched, inside the loader,
// where no error can be returned.
#include <string>

namespace plat::detail {

// Empty when the file open as `fd` is a shared library of this host whose
// headers and loadable segments all lie within the file; else why not, as
// the end of a sentence that begins with the file's name ("is empty", "is
// cut short: a loadable segment ends past its end").
std::string library_file_problem(int fd);

}  // namespace plat::detail
