// A callable that can be compared, so that a handler can be taken out of an event's list with
// a delegate made again the same way: from a free function, from an object and one of its
// member functions, or from any other callable. Two delegates are equal when they call the
// same function on the same object, or when one is a copy of the other. A default-constructed
// delegate is empty; calling an empty delegate does nothing.
//
// A delegate never changes once made, so copies of it may be called, compared and destroyed
// on any thread at once.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace ZeltInfodriverLibrary {

template <typename Signature>
class Delegate;

template <typename... Args>
class Delegate<void(Args...)> {
 public:
  Delegate() = default;
  // From a free function (or a static member function); a null pointer gives an empty one.
  Delegate(void (*function)(Args...))
      : target_(function ? std::make_shared<FunctionTarget>(function) : nullptr) {}
  // From an object and one of its member functions (also one its class inherits); equal to
  // every delegate of the same pair.
  template <typename Object, typename Class,
            typename = std::enable_if_t<std::is_base_of_v<Class, Object>>>
  Delegate(Object* object, void (Class::*member)(Args...))
      : target_(std::make_shared<MemberTarget<Class, decltype(member)>>(object, member)) {}
  template <typename Object, typename Class,
            typename = std::enable_if_t<std::is_base_of_v<Class, Object>>>
  Delegate(const Object* object, void (Class::*member)(Args...) const)
      : target_(std::make_shared<MemberTarget<const Class, decltype(member)>>(object, member)) {}
  // From any other callable, which the delegate keeps; equal only to its own copies.
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, Delegate> &&
                                        !std::is_convertible_v<Callable, void (*)(Args...)> &&
                                        std::is_invocable_v<std::decay_t<Callable>&, Args...>>>
  Delegate(Callable&& callable)
      : target_(std::make_shared<CallableTarget<std::decay_t<Callable>>>(
            std::forward<Callable>(callable))) {}

  explicit operator bool() const { return target_ != nullptr; }

  // The call holds the target: a delegate emptied or replaced while it runs (its object
  // disposed from inside it) frees nothing the call still stands on.
  void operator()(Args... args) const {
    if (const auto target = target_) target->call(std::forward<Args>(args)...);
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (a.target_ == b.target_) return true;
    return a.target_ && b.target_ && a.target_->sameCallAs(*b.target_);
  }

 private:
  struct Target {
    virtual ~Target() = default;
    virtual void call(Args... args) const = 0;
    // Whether both call the same function on the same object; copies are equal regardless.
    virtual bool sameCallAs(const Target& other) const = 0;
  };

  struct FunctionTarget final : Target {
    explicit FunctionTarget(void (*function)(Args...)) : function(function) {}
    void call(Args... args) const override { function(std::forward<Args>(args)...); }
    bool sameCallAs(const Target& other) const override {
      const auto* same = dynamic_cast<const FunctionTarget*>(&other);
      return same && same->function == function;
    }
    void (*function)(Args...);
  };

  template <typename Object, typename Member>
  struct MemberTarget final : Target {
    MemberTarget(Object* object, Member member) : object(object), member(member) {}
    void call(Args... args) const override { (object->*member)(std::forward<Args>(args)...); }
    bool sameCallAs(const Target& other) const override {
      const auto* same = dynamic_cast<const MemberTarget*>(&other);
      return same && same->object == object && same->member == member;
    }
    Object* object;
    Member member;
  };

  template <typename Callable>
  struct CallableTarget final : Target {
    explicit CallableTarget(Callable callable) : callable(std::move(callable)) {}
    void call(Args... args) const override { callable(std::forward<Args>(args)...); }
    bool sameCallAs(const Target&) const override { return false; }
    mutable Callable callable;
  };

  std::shared_ptr<const Target> target_;
};

}  // namespace ZeltInfodriverLibrary
