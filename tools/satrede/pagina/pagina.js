// The status page: reads /painel.json every few seconds and draws each
// device, its checkouts and its last hour (an SVG chart drawn here), with no
// reload. Every text from the server goes in as text, never as markup.
'use strict';

(function () {
  const INTERVALO_MS = 5000;
  const LIMITE_MS = 4000;
  const SVG = 'http://www.w3.org/2000/svg';
  let ultimaBoa = null;

  function el(tag, classe, texto) {
    const e = document.createElement(tag);
    if (classe) e.className = classe;
    if (texto !== undefined) e.textContent = texto;
    return e;
  }

  function svg(tag, atributos) {
    const e = document.createElementNS(SVG, tag);
    for (const k of Object.keys(atributos)) e.setAttribute(k, atributos[k]);
    return e;
  }

  // "2027-01-03T19:59:04.123-0300": "03/01/2027 19:59:04".
  function dataHora(iso) {
    if (!iso || iso.length < 19) return '—';
    return iso.substr(8, 2) + '/' + iso.substr(5, 2) + '/' + iso.substr(0, 4) +
      ' ' + iso.substr(11, 8);
  }

  function horaLocal(d) {
    const n = (x) => String(x).padStart(2, '0');
    return n(d.getHours()) + ':' + n(d.getMinutes()) + ':' + n(d.getSeconds());
  }

  function numero(x, casas) {
    return x.toLocaleString('pt-BR', { maximumFractionDigits: casas });
  }

  function duracao(s) {
    if (s < 1) return numero(s * 1000, 0) + ' ms';
    return numero(s, 1) + ' s';
  }

  const PALAVRA = { ok: 'OK', aviso: 'Atenção', alarme: 'Alarme', nenhum: 'Sem dado' };

  // One line of a device: its label, its value in words, and its state as a
  // word on a coloured badge.
  function item(chave, rotulo, valor, nivel) {
    const li = el('li', 'item');
    li.dataset.item = chave;
    li.dataset.nivel = nivel;
    li.appendChild(el('span', 'rotulo', rotulo));
    const v = el('span', 'valor');
    v.appendChild(el('span', 'selo nivel-' + nivel, PALAVRA[nivel]));
    v.appendChild(document.createTextNode(' ' + valor));
    li.appendChild(v);
    return li;
  }

  function itensDoStatus(d, painel, lista) {
    const st = d.status;
    if (!st) {
      lista.appendChild(item('status', 'Status', 'o SAT ainda não respondeu à consulta de status', 'nenhum'));
      return;
    }
    if (st.sefaz_idade_s === null) {
      lista.appendChild(item('sefaz', 'SEFAZ', 'data da última comunicação ilegível', 'nenhum'));
    } else {
      const dias = Math.floor(st.sefaz_idade_s / 86400);
      const texto = dias === 0 ? 'comunicou-se hoje' :
        'sem comunicação há ' + dias + (dias === 1 ? ' dia' : ' dias');
      let nivel = 'ok';
      let extra = '';
      if (dias >= painel.alarme_sefaz_dias) {
        nivel = 'alarme';
        extra = ': o SAT se bloqueia aos 10 dias sem transmitir';
      } else if (dias >= painel.aviso_sefaz_dias) {
        nivel = 'aviso';
        extra = ': confira a rede do SAT';
      }
      lista.appendChild(item('sefaz', 'SEFAZ', texto + extra, nivel));
    }
    if (st.certificado_dias === null) {
      lista.appendChild(item('certificado', 'Certificado', 'vencimento ilegível', 'nenhum'));
    } else if (st.certificado_dias < 0) {
      lista.appendChild(item('certificado', 'Certificado', 'vencido', 'alarme'));
    } else {
      lista.appendChild(item('certificado', 'Certificado',
        'vence em ' + st.certificado_dias + ' dias',
        st.certificado_dias < painel.aviso_certificado_dias ? 'aviso' : 'ok'));
    }
    if (st.memoria_usada === null) {
      lista.appendChild(item('memoria', 'Memória', st.memoria_texto, 'nenhum'));
    } else {
      lista.appendChild(item('memoria', 'Memória',
        numero(st.memoria_usada * 100, 0) + ' % usada (' + st.memoria_texto + ')',
        st.memoria_usada > 0.8 ? 'aviso' : 'ok'));
    }
    if (st.relogio_diferenca_s === null) {
      lista.appendChild(item('relogio', 'Relógio', 'hora do SAT ilegível', 'nenhum'));
    } else {
      const s = st.relogio_diferenca_s;
      const texto = s === 0 ? 'certo' :
        Math.abs(s) + ' s ' + (s > 0 ? 'adiantado' : 'atrasado') + ' em relação ao servidor';
      lista.appendChild(item('relogio', 'Relógio', texto, Math.abs(s) > 300 ? 'aviso' : 'ok'));
    }
    const bloqueios = {
      0: 'desbloqueado', 1: 'bloqueado pela SEFAZ', 2: 'bloqueado pelo contribuinte',
      3: 'bloqueado de forma autônoma', 4: 'bloqueado para desbloqueio pela SEFAZ',
    };
    if (st.estado_operacao === null) {
      lista.appendChild(item('bloqueio', 'Bloqueio', 'estado ilegível', 'nenhum'));
    } else {
      lista.appendChild(item('bloqueio', 'Bloqueio', bloqueios[st.estado_operacao],
        st.estado_operacao === 0 ? 'ok' : 'alarme'));
    }
    lista.appendChild(item('rede', 'Rede', st.rede || '—',
      st.rede === 'CONECTADO' ? 'ok' : 'aviso'));
    lista.appendChild(item('consulta', 'Consultado em', dataHora(st.hora), 'ok'));
  }

  const FUNCOES = { EnviarDadosVenda: 'Venda', CancelarUltimaVenda: 'Cancelamento' };

  function caixas(d) {
    const secao = el('section');
    secao.appendChild(el('h3', null, 'Caixas'));
    if (d.caixas.length === 0) {
      secao.appendChild(el('p', 'vazio', 'Nenhum caixa usou este SAT desde que o satrede iniciou.'));
      return secao;
    }
    const lista = el('ul', 'caixas');
    for (const c of d.caixas) {
      const li = el('li', 'caixa');
      li.dataset.caixa = String(c.caixa);
      li.appendChild(el('div', 'titulo', 'Caixa ' + c.caixa));
      const u = c.ultima;
      let texto = 'Nenhuma venda nem cancelamento ainda';
      let nivel = 'nenhum';
      if (u) {
        const ok = u.codigo === '06000' || u.codigo === '07000';
        nivel = ok ? 'ok' : 'alarme';
        texto = (FUNCOES[u.funcao] || u.funcao) + ' às ' + dataHora(u.hora) + ': ' +
          (u.codigo ? u.codigo + ' ' : '') + (u.mensagem || (u.codigo ? '' : 'sem resposta do SAT'));
      }
      const detalhe = el('div', 'detalhe ultima');
      detalhe.appendChild(el('span', 'selo nivel-' + nivel, PALAVRA[nivel]));
      detalhe.appendChild(document.createTextNode(' ' + texto));
      li.appendChild(detalhe);
      li.appendChild(el('div', 'detalhe contagem',
        'Hoje: ' + c.comandos_hoje + (c.comandos_hoje === 1 ? ' comando, ' : ' comandos, ') +
        c.falhas_hoje + (c.falhas_hoje === 1 ? ' falha' : ' falhas')));
      lista.appendChild(li);
    }
    secao.appendChild(lista);
    return secao;
  }

  // The last hour: a bar per minute for the commands (left scale), and the
  // p50 and p95 of the duration and of the queue's wait (right scale).
  function grafico(d) {
    const secao = el('section');
    secao.appendChild(el('h3', null, 'Última hora'));
    const L = 600, A = 190, esq = 34, dir = 46, topo = 10, base = 24;
    const largura = L - esq - dir, altura = A - topo - base;
    const g = svg('svg', { viewBox: '0 0 ' + L + ' ' + A, class: 'grafico', role: 'img' });
    const minutos = d.minutos;
    let maxComandos = 1, maxSegundos = 0.01;
    for (const m of minutos) {
      maxComandos = Math.max(maxComandos, m.comandos);
      maxSegundos = Math.max(maxSegundos, m.duracao_p95_s, m.espera_p95_s);
    }
    const total = minutos.reduce((s, m) => s + m.comandos, 0);
    g.appendChild(svg('title', {})).textContent =
      total + ' comandos na última hora, até ' + maxComandos + ' por minuto';
    const passo = largura / minutos.length;
    g.appendChild(svg('line', { x1: esq, y1: topo + altura, x2: esq + largura, y2: topo + altura, class: 'eixo' }));
    minutos.forEach((m, i) => {
      if (m.comandos === 0) return;
      const h = Math.max(1, altura * m.comandos / maxComandos);
      g.appendChild(svg('rect', {
        x: (esq + i * passo + 0.5).toFixed(1), y: (topo + altura - h).toFixed(1),
        width: Math.max(1, passo - 1).toFixed(1), height: h.toFixed(1), class: 'barra',
      }));
    });
    for (const [campo, classe] of [['duracao_p50_s', 'duracao50'], ['duracao_p95_s', 'duracao95'],
      ['espera_p50_s', 'espera50'], ['espera_p95_s', 'espera95']]) {
      const pontos = [];
      minutos.forEach((m, i) => {
        if (m.comandos === 0) return;
        const y = topo + altura - altura * m[campo] / maxSegundos;
        pontos.push((esq + (i + 0.5) * passo).toFixed(1) + ',' + y.toFixed(1));
      });
      if (pontos.length === 0) continue;
      g.appendChild(svg('polyline', { points: pontos.join(' '), class: 'linha ' + classe }));
      for (const p of pontos) {
        const [x, y] = p.split(',');
        g.appendChild(svg('circle', { cx: x, cy: y, r: 2.5, class: 'ponto ' + classe }));
      }
    }
    const texto = (x, y, t, ancora) => {
      const e = svg('text', { x: x, y: y, 'text-anchor': ancora });
      e.textContent = t;
      g.appendChild(e);
    };
    texto(esq, A - 6, '-60 min', 'start');
    texto(esq + largura / 2, A - 6, '-30 min', 'middle');
    texto(esq + largura, A - 6, 'agora', 'end');
    texto(esq - 4, topo + 10, String(maxComandos), 'end');
    texto(esq - 4, topo + altura, '0', 'end');
    texto(esq + largura + 4, topo + 10, duracao(maxSegundos), 'start');
    secao.appendChild(g);
    const legenda = el('ul', 'legenda');
    for (const [cor, t] of [['barra', 'comandos por minuto'], ['duracao', 'duração p50 (tracejada) e p95'],
      ['espera', 'espera na fila p50 (tracejada) e p95']]) {
      const li = el('li');
      li.appendChild(el('span', 'cor ' + cor));
      li.appendChild(document.createTextNode(t));
      legenda.appendChild(li);
    }
    secao.appendChild(legenda);
    return secao;
  }

  function dispositivo(d, painel) {
    const cartao = el('article', 'dispositivo');
    cartao.dataset.base = d.base;
    cartao.dataset.serie = d.serie;
    cartao.appendChild(el('h2', null, 'SAT ' + (d.serie || '(série desconhecida)')));
    const lista = el('ul', 'itens');
    lista.appendChild(item('serie', 'Número de série', d.serie || '—', d.serie ? 'ok' : 'nenhum'));
    lista.appendChild(item('porta', 'Porta', d.porta + ' (' + d.base + ')', 'ok'));
    const desde = d.desde ? ' desde ' + dataHora(d.desde) : '';
    lista.appendChild(item('situacao', 'Situação',
      (d.ativo ? 'respondendo' : 'sem resposta') + desde, d.ativo ? 'ok' : 'alarme'));
    itensDoStatus(d, painel, lista);
    lista.appendChild(item('fila', 'Fila', d.fila + (d.fila === 1 ? ' comando' : ' comandos'),
      d.fila > 5 ? 'aviso' : 'ok'));
    cartao.appendChild(lista);
    cartao.appendChild(caixas(d));
    cartao.appendChild(grafico(d));
    return cartao;
  }

  function conexao(texto, estado, nivel) {
    const p = document.getElementById('conexao');
    p.textContent = texto;
    p.dataset.estado = estado;
    p.className = 'conexao nivel-' + nivel;
  }

  function desenha(painel) {
    const main = document.getElementById('dispositivos');
    const novo = document.createDocumentFragment();
    for (const d of painel.dispositivos) novo.appendChild(dispositivo(d, painel));
    main.replaceChildren(novo);
    ultimaBoa = new Date();
    conexao('Atualizado às ' + horaLocal(ultimaBoa), 'ok', 'ok');
  }

  function semResposta(motivo) {
    const quando = ultimaBoa ? ' desde ' + horaLocal(ultimaBoa) + ' (última atualização boa)' :
      ': nenhuma atualização ainda';
    conexao('Alarme: o servidor não responde' + quando + '. ' + motivo, 'sem-resposta', 'alarme');
  }

  async function atualiza() {
    const aborta = new AbortController();
    const limite = setTimeout(() => aborta.abort(), LIMITE_MS);
    try {
      const r = await fetch('/painel.json', { cache: 'no-store', credentials: 'same-origin', signal: aborta.signal });
      if (r.ok) {
        desenha(await r.json());
      } else {
        semResposta(r.status === 401 ? 'A credencial foi recusada: recarregue a página.' : 'Resposta ' + r.status + '.');
      }
    } catch (e) {
      semResposta('Confira se o satrede está rodando.');
    } finally {
      clearTimeout(limite);
      setTimeout(atualiza, INTERVALO_MS);
    }
  }

  atualiza();
})();
