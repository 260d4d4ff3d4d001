// SPDX-License-Identifier: BSD-3-Clause
#include "host/standalone.h"

#include "host/interrupt.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>

namespace ltisim::standalone {

struct mxArray_tag {
    mxClassID class_id = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    std::vector<std::size_t> dims;
    std::vector<int> dims_700;  // dims as ints, once a plug-in of 32-bit sizes asks
    // For a dense array this equals the product of dims; a sparse 100 x 100 array with 5 nonzeros
    // has 5 here. Copying and comparing go by this count, not by dims.
    std::size_t stored = 0;  // elements in each data block
    // Null when there is nothing to store: no elements, or a class whose element size is 0. imag
    // is also null for a real array.
    std::unique_ptr<unsigned char[]> real;
    std::unique_ptr<unsigned char[]> imag;
};

}  // namespace ltisim::standalone

namespace ltisim::standalone {
namespace {

// Head of a chain linked through outer_; null when no Scope is live on this thread.
thread_local Scope *innermost = nullptr;

// printf's output for format and args, whatever its length.
std::string formatted(const char *format, va_list args)
{
    // The measuring pass consumes args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra byte is for the terminator, which lands on the string's own final null: "%d" with
    // 42 gives length 2 and a limit of 3. A negative length, an encoding error, leaves the text
    // empty.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}
// Stays in force from call to call until set_interrupt_check replaces it.
thread_local InterruptHook interrupt_hook;

// A result of 0 marks a class without numeric data: create() then allocates no block, and mxGetPr
// returns null.
std::size_t element_size(mxClassID id)
{
    switch (id) {
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
        return 8;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
        return 4;
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxCHAR_CLASS:
        return 2;
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxLOGICAL_CLASS:
        return 1;
    default:
        return 0;  // cells, structs and the rest hold no numeric data
    }
}

// Multiplies the dimensions from index `from` on; an empty range gives 1. For {3, 4, 2} it gives
// 24 from 0 and 8 from 1.
std::size_t product(const std::vector<std::size_t> &dims, std::size_t from)
{
    std::size_t p = 1;
    for (std::size_t i = from; i < dims.size(); ++i) {
        // Dividing the limit tests for overflow before the product can wrap; the zero test keeps
        // the division valid.
        if (dims[i] != 0 && p > std::numeric_limits<std::size_t>::max() / dims[i])
            throw Error("array dimensions too large");
        p *= dims[i];
    }
    return p;
}

// A data block of exactly `bytes` bytes (none for an empty array), zero-filled.
std::unique_ptr<unsigned char[]> block(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // The trailing parentheses zero the bytes; matrix() without values and make() depend on that.
    return std::unique_ptr<unsigned char[]>(new unsigned char[bytes]());
}

// Returns an array that no Scope knows yet: the caller either wraps it in an Array or registers it
// with ScopeAccess::created.
mxArray *create(mxClassID class_id, std::vector<std::size_t> dims, mxComplexity complexity,
                bool sparse, std::size_t nonzeros)
{
    // Guarantees the two dimensions that mxGetM and mxGetN rely on: {} becomes 0 x 1 and {5}
    // becomes 5 x 1.
    while (dims.size() < 2)
        dims.push_back(dims.empty() ? 0 : 1);
    // As the hosts store them: no trailing singleton past the second.
    while (dims.size() > 2 && dims.back() == 1)
        dims.pop_back();
    // Held by a unique_ptr until the end, so that a throw from the size checks or an allocation
    // does not leak it.
    auto a = std::make_unique<mxArray_tag>();
    a->class_id = class_id;
    a->complex = complexity == mxCOMPLEX;
    a->sparse = sparse;
    a->dims = std::move(dims);
    // nonzeros counts only for a sparse array; a dense one ignores it.
    a->stored = sparse ? nonzeros : product(a->dims, 0);
    const std::size_t size = element_size(class_id);
    if (size != 0 && a->stored > std::numeric_limits<std::size_t>::max() / size)
        throw Error("array too large");
    a->real = block(a->stored * size);
    if (a->complex)
        a->imag = block(a->stored * size);
    return a.release();
}

// src must not be null. Passing stored as the nonzero count preserves a sparse block's length; for
// a dense array create() works out the same count from dims.
mxArray *clone(const mxArray *src)
{
    mxArray *a = create(src->class_id, src->dims, src->complex ? mxCOMPLEX : mxREAL, src->sparse,
                        src->stored);
    const std::size_t bytes = src->stored * element_size(src->class_id);
    if (bytes != 0) {
        std::memcpy(a->real.get(), src->real.get(), bytes);
        if (src->complex)
            std::memcpy(a->imag.get(), src->imag.get(), bytes);
    }
    return a;
}

// Compares bits, not values: a NaN matches itself, while 0.0 and -0.0 differ. Size and complexity
// come from x alone, so y must have the same layout, as a snapshot of x does.
bool same_data(const mxArray *x, const mxArray *y)
{
    const std::size_t bytes = x->stored * element_size(x->class_id);
    if (bytes == 0)
        return true;
    return std::memcmp(x->real.get(), y->real.get(), bytes) == 0 &&
           (!x->complex || std::memcmp(x->imag.get(), y->imag.get(), bytes) == 0);
}

}  // namespace

// The host side of a Scope, for the C entry points below.
struct ScopeAccess {
    // fill < 0: zero-filled (mxCalloc); otherwise every byte is `fill`
    // (mxMalloc, whose memory a real host leaves as it finds it).
    static void *take(std::size_t n, std::size_t size, int fill = -1)
    {
        // Checked before multiplying, since a wrapped product would yield a block far smaller than
        // requested.
        if (size != 0 && n > std::numeric_limits<std::size_t>::max() / size)
            throw Error("Out of memory: cannot allocate an array of that size.");
        const std::size_t bytes = n * size;
        // Beyond any machine's address space: refused as a host refuses it,
        // before the C library (or a sanitizer's allocator) is asked.
        if (bytes > (std::size_t{1} << 48))
            throw Error("Out of memory: cannot allocate " + std::to_string(bytes) + " bytes.");
        // An exact-size block, so that a sanitizer flags any access past it;
        // a zero-byte request still gets a distinct pointer that can be freed.
        void *p = std::calloc(bytes, 1);
        // The C library may answer a zero-byte request with null, which the next test would take
        // for exhausted memory.
        if (p == nullptr && bytes == 0)
            p = std::calloc(1, 1);
        if (p == nullptr)
            throw Error("Out of memory: cannot allocate " + std::to_string(bytes) + " bytes.");
        if (fill >= 0)
            std::memset(p, fill, bytes);
        // Only the innermost Scope records the block. Outside any Scope, the caller must release
        // it with mxFree.
        if (Scope *s = innermost) {
            s->blocks_.push_back({p, bytes});
            ++s->taken_;
        }
        return p;
    }

    static void give_back(void *p)
    {
        if (p == nullptr)
            return;
        // Searches outward, so code in a nested Scope can free a block taken in an enclosing one.
        for (Scope *s = innermost; s != nullptr; s = s->outer_) {
            auto it = std::find_if(s->blocks_.begin(), s->blocks_.end(),
                                   [p](const Scope::Block &b) { return b.ptr == p; });
            if (it != s->blocks_.end()) {
                std::free(p);
                // Dropping the record keeps the destructor from freeing the block again; a second
                // mxFree of the same pointer finds no record and counts as a bad free.
                s->blocks_.erase(it);
                return;
            }
        }
        if (Scope *s = innermost)
            ++s->bad_frees_;  // not ours: leave it alone, as freeing it could corrupt the heap
        else
            std::free(p);  // outside any scope nothing is tracked
    }

    // Outside any Scope nothing records the array, and whoever made it must take ownership.
    static void created(mxArray *a)
    {
        if (Scope *s = innermost)
            s->created_.push_back(a);
    }

    // Hands the arrays stored in the slots over to the caller; the Scope then
    // destroys whatever else the call created.
    static void adopt(Scope &s, mxArray *const *slots, std::size_t count)
    {
        // An empty slot matches nothing in the list and is passed over.
        for (std::size_t i = 0; i < count; ++i)
            std::erase(s.created_, slots[i]);
    }

    // Outside any Scope a warning goes to standard error, as a host shows it.
    static void warn(const char *identifier, std::string message)
    {
        if (Scope *s = innermost)
            s->warnings_.push_back({identifier, std::move(message)});
        else
            std::fprintf(stderr, "warning: %s\n", message.c_str());
    }

    static void print(const char *text)
    {
        if (Scope *s = innermost)
            s->printed_ += text;
        else
            std::fputs(text, stdout);
    }
};

// outer_ takes the old head before the body replaces it. Scopes must therefore end in the reverse
// order of their creation, on the same thread.
Scope::Scope() : outer_(innermost) { innermost = this; }

Scope::~Scope()
{
    for (const Block &b : blocks_)
        std::free(b.ptr);
    for (mxArray *a : created_)
        delete a;
    // Makes the enclosing Scope current again, or none.
    innermost = outer_;
}

// An empty handle copies to an empty handle.
Array::Array(const Array &other) : array_(other.array_ ? clone(other.array_) : nullptr) {}

Array::~Array() { delete array_; }

// This and the other size queries read through the pointer, so the handle must not be empty.
std::size_t Array::rows() const { return mxGetM(array_); }
std::size_t Array::cols() const { return mxGetN(array_); }
std::size_t Array::numel() const { return mxGetNumberOfElements(array_); }

std::vector<double> Array::values() const
{
    // The block is raw bytes, and reading another class as doubles would misread it or run past
    // its end.
    if (array_->class_id != mxDOUBLE_CLASS)
        throw Error("values() of a non-double array");
    const double *p = reinterpret_cast<const double *>(array_->real.get());
    // A sparse array yields just its stored elements; an empty one gives an empty vector from a
    // null range.
    return std::vector<double>(p, p + array_->stored);
}

Array matrix(std::size_t rows, std::size_t cols, const std::vector<double> &values)
{
    Array a(create(mxDOUBLE_CLASS, {rows, cols}, mxREAL, false, 0));
    if (!values.empty()) {
        // create() has already refused dimensions whose product overflows, so this multiplication
        // cannot wrap.
        if (values.size() != rows * cols)
            throw Error("matrix(): " + std::to_string(values.size()) + " values for " +
                        std::to_string(rows) + " x " + std::to_string(cols));
        std::copy(values.begin(), values.end(), a.data());
    }
    return a;
}

Array matrix(std::size_t rows, std::size_t cols, std::initializer_list<double> values)
{
    // Building the vector selects the other overload; passing the list on would call this function
    // again.
    return matrix(rows, cols, std::vector<double>(values));
}

Array row(std::initializer_list<double> values) { return matrix(1, values.size(), values); }
Array column(std::initializer_list<double> values) { return matrix(values.size(), 1, values); }
Array scalar(double value) { return matrix(1, 1, {value}); }

Array make(mxClassID class_id, std::vector<std::size_t> dims, mxComplexity complexity, bool sparse,
           std::size_t nonzeros)
{
    return Array(create(class_id, std::move(dims), complexity, sparse, nonzeros));
}

CallResult call(MexFunction entry, int nlhs, const std::vector<Array> &args)
{
    // Guard slots after the ones provided show a store into a slot the host
    // did not provide.
    constexpr std::size_t guard = 4;
    // The entry point still receives the original nlhs. With nlhs 2 there are 6 slots, of which 2
    // to 5 are guards; with 0, slot 0 is still a proper output.
    const std::size_t provided = static_cast<std::size_t>(std::max(nlhs, 1));
    std::vector<mxArray *> plhs(provided + guard, nullptr);
    std::vector<const mxArray *> prhs;
    std::vector<Array> snapshot(args);  // to see whether the call wrote into an argument
    for (const Array &a : args)
        prhs.push_back(a.get());

    CallResult r;
    // Opened after the snapshots are taken. If something other than an Error escapes the entry
    // point, it leaves call() too, but the destructor still reclaims the memory.
    Scope scope;
    try {
        entry(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
        r.ok = true;
    } catch (const Error &e) {
        r.error = e.what();
        r.error_id = e.identifier();
        // Interrupted derives from Error, so one handler serves both and the dynamic type tells
        // them apart.
        r.interrupted = dynamic_cast<const Interrupted *>(&e) != nullptr;
        // Outputs stored before an error are not adopted; the Scope deletes them, and only this
        // flag tells of them.
        r.error_after_store = std::any_of(plhs.begin(), plhs.begin() + provided,
                                          [](mxArray *a) { return a != nullptr; });
    }
    r.stored_beyond_slots =
        std::any_of(plhs.begin() + provided, plhs.end(), [](mxArray *a) { return a != nullptr; });
    if (r.ok) {
        // Must come before the Scope ends: the Arrays below own these pointers, and the destructor
        // would otherwise delete them as well.
        ScopeAccess::adopt(scope, plhs.data(), provided);
        // An unfilled slot becomes an empty Array, so outputs[i] always matches slot i.
        for (std::size_t i = 0; i < provided; ++i)
            r.outputs.emplace_back(plhs[i]);
    }
    // Runs after a failed call too. Each argument must hold an array, as same_data reads through
    // both pointers.
    for (std::size_t i = 0; i < args.size(); ++i)
        r.modified_arguments |= !same_data(args[i].get(), snapshot[i].get());
    r.printed = scope.printed();
    r.warnings = scope.warnings();
    // Read while the Scope is live; these are the blocks its destructor is about to free.
    r.unfreed = scope.live();
    r.bad_frees = scope.bad_frees();
    return r;
}

InterruptHook set_interrupt_check(InterruptHook hook)
{
    // Returning the old hook lets the caller restore it afterwards; a default InterruptHook turns
    // the check off.
    return std::exchange(interrupt_hook, hook);
}

}  // namespace ltisim::standalone

namespace ltisim::host {

// The exception unwinds through the loop that asked, up to call(), so callers must hold their own
// resources in objects that clean up.
void check_interrupt()
{
    const ltisim::standalone::InterruptHook &hook = ltisim::standalone::interrupt_hook;
    if (hook.check != nullptr && hook.check(hook.context))
        throw ltisim::standalone::Interrupted();
}

}  // namespace ltisim::host

using ltisim::standalone::ScopeAccess;

namespace ltisim::standalone {

std::size_t mxGetM(const mxArray *a) { return a->dims[0]; }
std::size_t mxGetN(const mxArray *a) { return ltisim::standalone::product(a->dims, 1); }
// Counts every position of a sparse array, not just the stored ones.
std::size_t mxGetNumberOfElements(const mxArray *a)
{
    return ltisim::standalone::product(a->dims, 0);
}
mwSize mxGetNumberOfDimensions(const mxArray *a) { return a->dims.size(); }
const mwSize *mxGetDimensions(const mxArray *a) { return a->dims.data(); }

const int *dimensions_700(const mxArray *a)
{
    mxArray *array = const_cast<mxArray *>(a);
    if (array->dims_700.empty())
        for (const std::size_t d : array->dims)
            array->dims_700.push_back(static_cast<int>(static_cast<unsigned int>(d)));
    return array->dims_700.data();
}

// Casts the block whatever its numeric class, so callers confirm mxIsDouble first. It gives write
// access even to a const array, which is why call() compares arguments with snapshots.
double *mxGetPr(const mxArray *a)
{
    return ltisim::standalone::element_size(a->class_id) == 0
               ? nullptr
               : reinterpret_cast<double *>(a->real.get());
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID class_id,
                              mxComplexity flag)
{
    mxArray *a = ltisim::standalone::create(class_id, std::vector<std::size_t>(dims, dims + ndim),
                                            flag, false, 0);
    // From here the Scope deletes the array unless the call leaves it in an output slot.
    ScopeAccess::created(a);
    return a;
}

mxArray *mxCreateUninitNumericMatrix(std::size_t m, std::size_t n, mxClassID class_id,
                                     mxComplexity flag)
{
    std::size_t dims[2] = {m, n};
    return mxCreateUninitNumericArray(2, dims, class_id, flag);
}

mxArray *mxCreateUninitNumericArray(std::size_t ndim, std::size_t *dims, mxClassID class_id,
                                    mxComplexity flag)
{
    mxArray *a = ltisim::standalone::create(class_id, std::vector<std::size_t>(dims, dims + ndim),
                                            flag, false, 0);
    ScopeAccess::created(a);
    // A real host leaves the data as it finds it; here every double is a
    // NaN of its own payload, so that an element the caller failed to write
    // shows in any comparison of the results.
    if (class_id == mxDOUBLE_CLASS)
        std::fill_n(reinterpret_cast<double *>(a->real.get()), a->stored,
                    std::bit_cast<double>(ltisim::standalone::unwritten));
    return a;
}

void *mxCalloc(std::size_t n, std::size_t size) { return ScopeAccess::take(n, size); }
// Every byte 0xFF: a double read before it is written is a NaN, an int -1.
void *mxMalloc(std::size_t n) { return ScopeAccess::take(n, 1, 0xFF); }
void mxFree(void *ptr) { ScopeAccess::give_back(ptr); }

void mexErrMsgTxt(const char *message) { throw ltisim::standalone::Error(message); }

void error_va(const char *identifier, const char *format, va_list args)
{
    throw ltisim::standalone::Error(ltisim::standalone::formatted(format, args), identifier);
}

void warning_va(const char *identifier, const char *format, va_list args)
{
    ScopeAccess::warn(identifier, ltisim::standalone::formatted(format, args));
}

int print_va(const char *format, va_list args)
{
    const std::string text = ltisim::standalone::formatted(format, args);
    ScopeAccess::print(text.c_str());
    return static_cast<int>(text.size());
}

// Never returns. The text is built and va_end run before the throw, which would skip anything
// after it.
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = ltisim::standalone::formatted(format, args);
    va_end(args);
    throw ltisim::standalone::Error(text, identifier);
}

void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    warning_va(identifier, format, args);
    va_end(args);
}

int mexPrintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = print_va(format, args);
    va_end(args);
    return length;
}

// Looks at the class alone: a complex or sparse double array passes too, so those need their own
// queries.
bool mxIsDouble(const mxArray *a) { return a->class_id == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray *a) { return a->complex; }
bool mxIsSparse(const mxArray *a) { return a->sparse; }
mxClassID mxGetClassID(const mxArray *a) { return a->class_id; }

// Returns string literals, which the caller must not free.
const char *mxGetClassName(const mxArray *a)
{
    switch (a->class_id) {
    case mxCELL_CLASS:
        return "cell";
    case mxSTRUCT_CLASS:
        return "struct";
    case mxLOGICAL_CLASS:
        return "logical";
    case mxCHAR_CLASS:
        return "char";
    case mxDOUBLE_CLASS:
        return "double";
    case mxSINGLE_CLASS:
        return "single";
    case mxINT8_CLASS:
        return "int8";
    case mxUINT8_CLASS:
        return "uint8";
    case mxINT16_CLASS:
        return "int16";
    case mxUINT16_CLASS:
        return "uint16";
    case mxINT32_CLASS:
        return "int32";
    case mxUINT32_CLASS:
        return "uint32";
    case mxINT64_CLASS:
        return "int64";
    case mxUINT64_CLASS:
        return "uint64";
    case mxFUNCTION_CLASS:
        return "function_handle";
    default:
        return "unknown";
    }
}

}  // namespace ltisim::standalone
