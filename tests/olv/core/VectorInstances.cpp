// Every member of olv::Vector must compile for the element kinds the library
// stores: numbers, texts, records, complex values and pointers.
#include "dsp/common/String.h"
#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"

#include <cstdint>

namespace instances {
struct Record { int a = 0; double b = 0; };
enum class Kind { one, two };
struct Polymorphic { virtual ~Polymorphic() = default; };
} // namespace instances

template class olv::Vector<char>;
template class olv::Vector<char16_t>;
template class olv::Vector<int16_t>;
template class olv::Vector<uint16_t>;
template class olv::Vector<int>;
template class olv::Vector<unsigned int>;
template class olv::Vector<uint64_t>; // also unsigned long here
template class olv::Vector<float>;
template class olv::Vector<double>;
template class olv::Vector<int*>;
template class olv::Vector<float*>;
template class olv::Vector<olv::Complex<float>>;
template class olv::Vector<olv::Complex<double>>;
template class olv::Vector<olv::String>;
template class olv::Vector<instances::Record>;
template class olv::Vector<instances::Kind>;
template class olv::Vector<instances::Polymorphic*>;
