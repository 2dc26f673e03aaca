// Value utilities of the library: values as text (with a picture, joined, described),
// the largest of some values, the length of a value as shown, parity, and the description
// of objects for OBJECTINFO.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"

namespace kv {

std::string VALUES(const Value& value, std::string_view picture = {});
std::string VALUESS(std::span<const Value> values);
std::string VALUEINFO(const Value& value);
Value MAXVALUE(std::span<const Value> values);
int LENU(const Value& value, std::string_view picture = {});
bool ISODD(double number);

// Objects that describe themselves for OBJECTINFO.
class Inspectable;
struct ObjectData {
  std::string name;
  Value value;
  const Inspectable* object = nullptr;  // a data member that is itself an object
};
class Inspectable {
 public:
  virtual ~Inspectable() = default;
  virtual std::string class_name() const = 0;
  virtual std::vector<std::string> method_names() const = 0;
  virtual std::vector<ObjectData> data() const = 0;
};
// Filter 0: methods and data; 1: methods; 2: data.
std::vector<std::string> OBJECTINFO(const Inspectable& object, int filter = 0);

}  // namespace kv
