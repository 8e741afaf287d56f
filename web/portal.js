// The invitation form: until the host chooses how many times the guest may
// come in, the choice follows the period as it is typed: once for a single
// day without weekdays, without a limit for more. The service decides the
// same way when nothing is chosen (without this script).
(function () {
  var group = document.querySelector('fieldset.entradas[data-automatico]');
  if (!group) return;
  var form = group.form || group.closest('form');
  var first = form.elements['data_inicio'];
  var last = form.elements['data_fim'];
  var chosenByHost = false;

  function follow() {
    if (chosenByHost) return;
    var ticked = form.querySelectorAll('input[name="dias"]:checked').length > 0;
    var oneDay = !first.value || !last.value || first.value === last.value;
    var value = oneDay && !ticked ? '1' : '0';
    group.querySelector('input[name="entradas"][value="' + value + '"]').checked = true;
  }

  group.addEventListener('change', function (e) {
    if (e.target.name === 'entradas') chosenByHost = true;
  });
  group.querySelector('#entradas_numero').addEventListener('input', function () {
    chosenByHost = true;
    group.querySelector('input[name="entradas"][value="n"]').checked = true;
  });
  [first, last].forEach(function (input) {
    input.addEventListener('input', follow);
    input.addEventListener('change', follow);
  });
  form.querySelectorAll('input[name="dias"]').forEach(function (box) {
    box.addEventListener('change', follow);
  });
  // The last day follows the first until it is set apart from it.
  first.addEventListener('change', function () {
    if (!last.value || last.value < first.value) last.value = first.value;
    follow();
  });
  follow();
})();
