// A device's waiting commands, one queue per checkout, the checkouts served
// in turn: a burst from one checkout costs another at most one command of
// each other checkout with commands waiting. Within a checkout, arrival
// order.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <vector>

namespace satrede {

template <class T>
class FilaRodizio {
 public:
  bool Vazia() const { return total_ == 0; }
  size_t Tamanho() const { return total_; }

  void Poe(int caixa, T item) {
    auto& fila = filas_[caixa];
    if (fila.empty()) vez_.push_back(caixa);
    fila.push_back(std::move(item));
    ++total_;
  }

  // One checkout's waiting items, oldest first (none: empty).
  const std::deque<T>& DoCaixa(int caixa) const {
    static const std::deque<T> kNenhum;
    auto it = filas_.find(caixa);
    return it == filas_.end() ? kNenhum : it->second;
  }

  // The next in turn: the oldest of the checkout whose turn it is.
  const T& Frente() const { return filas_.at(vez_.front()).front(); }

  // Takes it out; its checkout goes to the back of the turn.
  void TiraFrente() {
    const int caixa = vez_.front();
    vez_.pop_front();
    auto it = filas_.find(caixa);
    it->second.pop_front();
    --total_;
    if (it->second.empty())
      filas_.erase(it);
    else
      vez_.push_back(caixa);
  }

  // Takes out one that waited too long; false when it is not there.
  bool Tira(int caixa, const T& item) {
    auto it = filas_.find(caixa);
    if (it == filas_.end()) return false;
    auto& fila = it->second;
    for (auto i = fila.begin(); i != fila.end(); ++i)
      if (*i == item) {
        fila.erase(i);
        --total_;
        if (fila.empty()) {
          filas_.erase(it);
          for (auto v = vez_.begin(); v != vez_.end(); ++v)
            if (*v == caixa) {
              vez_.erase(v);
              break;
            }
        }
        return true;
      }
    return false;
  }

  // Everything, in the order it would have been served.
  std::vector<T> Esvazia() {
    std::vector<T> todos;
    while (!Vazia()) {
      todos.push_back(Frente());
      TiraFrente();
    }
    return todos;
  }

 private:
  std::map<int, std::deque<T>> filas_;
  std::deque<int> vez_;  // checkouts with commands waiting, next first
  size_t total_ = 0;
};

}  // namespace satrede
